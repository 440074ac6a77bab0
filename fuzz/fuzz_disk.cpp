// The disk image reader's libFuzzer target: each input through CheckDiskInvariants
// (disk_invariants.h, whose first comment states the invariant and the input's form); a
// broken invariant prints what broke and traps, so libFuzzer keeps the input as a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "disk_invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string problem = zspack::fuzzing::CheckDiskInvariants(std::span<const uint8_t>(data, size));
  if (!problem.empty()) {
    std::fprintf(stderr, "disk invariant broken: %s\n", problem.c_str());
    std::fflush(stderr);
    __builtin_trap();
  }
  return 0;
}
