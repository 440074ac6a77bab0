// The libFuzzer target of --crunch. Invariant: the crunched pack of any input is
// consistent and well formed as a plain one, plays the same music as the plain pack, is
// never larger, counts exactly the bytes it writes, and reports the plain exploration and
// its own lines without the refusal (CheckCrunchInvariants in pack_invariants.h). The
// pack compares the two views on every input, and a difference fails the check through
// the refusal; the check views both packs again itself on one input in four, chosen by its
// bytes so that a finding replays alike: that second comparison repeats the first and took
// over a quarter of the target's time. The corpus replay views every file again.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz_target.h"
#include "pack_invariants.h"

namespace {

bool ViewAgain(std::span<const uint8_t> input) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (const uint8_t b : input) hash = (hash ^ b) * 16777619u;
  return hash % 4 == 0;
}

std::string CheckInput(std::span<const uint8_t> input, zspack::DepackStatus* depack) {
  return zspack::fuzzing::CheckCrunchInvariants(input, depack, ViewAgain(input));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return zspack::fuzzing::StartTarget("fuzz_crunch"); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return zspack::fuzzing::RunCheck(CheckInput, data, size);
}
