// The libFuzzer target of the plain pack. Invariant: packing any input neither crashes nor
// leaves its buffers, a malformed file gives no text, and a pack leaves consistent maps,
// counts and image, well-formed texts, and the same bytes and state when packed again on
// a scribbled-over state (CheckPlainInvariants in pack_invariants.h).
#include "fuzz_target.h"
#include "pack_invariants.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return zspack::fuzzing::StartTarget("fuzz_pack"); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return zspack::fuzzing::RunCheck(zspack::fuzzing::CheckPlainInvariants, data, size);
}
