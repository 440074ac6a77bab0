// What both fuzz targets do with an input: run their check of pack_invariants.h on it, and
// on a broken invariant print what broke and trap, so that libFuzzer keeps the input as a
// crash; at the end the process prints its counts (fuzz_stats.h) under the target's name.
#pragma once

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "fuzz_stats.h"
#include "image/depack.h"

namespace zspack::fuzzing {

using InputCheck = std::string (*)(std::span<const uint8_t>, DepackStatus*);

inline const char*& TargetName() {
  static const char* name = "fuzz";
  return name;
}

inline double Percent(uint64_t part, uint64_t whole) {
  return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

inline void PrintStats() {
  const FuzzStats& s = Stats();
  const uint64_t mutations = s.structureAware + s.byteLevel + s.notDepacked + s.tooLarge;
  std::fprintf(stderr,
               "%s: %" PRIu64 " executions, %.1f%% past depacking; %" PRIu64
               " custom mutations: %.1f%% structure-aware, %.1f%% byte-level by choice, "
               "%.1f%% byte-level as the stream is broken, %.1f%% byte-level as too large\n",
               TargetName(), s.executions, Percent(s.pastDepacking, s.executions), mutations,
               Percent(s.structureAware, mutations), Percent(s.byteLevel, mutations),
               Percent(s.notDepacked, mutations), Percent(s.tooLarge, mutations));
}

inline int StartTarget(const char* name) {
  TargetName() = name;
  std::atexit(PrintStats);
  return 0;
}

inline int RunCheck(InputCheck check, const uint8_t* data, size_t size) {
  DepackStatus depack = DepackStatus::kDone;
  const std::string problem = check(std::span<const uint8_t>(data, size), &depack);
  if (!problem.empty()) {
    std::fprintf(stderr, "%s: invariant broken: %s\n", TargetName(), problem.c_str());
    std::fflush(stderr);
    __builtin_trap();
  }
  FuzzStats& stats = Stats();
  ++stats.executions;
  if (depack == DepackStatus::kDone) ++stats.pastDepacking;
  return 0;
}

}  // namespace zspack::fuzzing
