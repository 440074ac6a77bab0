// The libFuzzer target of --crunch. Invariant: the crunched pack of any input is
// consistent and well formed as a plain one, plays the same music as the plain pack (equal
// views), is never larger, counts exactly the bytes it writes, and reports the plain
// exploration and its own lines without the refusal (CheckCrunchInvariants in
// pack_invariants.h).
#include "fuzz_target.h"
#include "pack_invariants.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return zspack::fuzzing::StartTarget("fuzz_crunch"); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return zspack::fuzzing::RunCheck(zspack::fuzzing::CheckCrunchInvariants, data, size);
}
