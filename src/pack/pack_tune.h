// PackTune: the whole pack in memory, with no file, console or process touched: depack,
// explore and lay out the data file; with --crunch, crunch the music and keep it only when
// it plays as the plain pack did; derive the features; render both generated files. The
// shipped run, the tests, the benchmarks and the fuzzer all pack through it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/feature_flags.h"
#include "common/pack_options.h"
#include "common/pack_state.h"
#include "common/written_layout.h"
#include "crunch/crunch_music.h"
#include "image/depack.h"
#include "output/data_tables.h"

namespace zspack {

struct PackedTune {
  DepackStatus depack = DepackStatus::kDone;
  std::string console;  // the exploration report, and the crunch stage's lines
  std::string defines;
  std::string data;
};

// `file` is the whole tracker file, load address included. `state` is overwritten; it is
// a parameter only so that a caller can keep its 60 KB off the stack or reuse it. A
// malformed file leaves the three texts empty.
void PackTune(std::span<const uint8_t> file, const PackOptions& options, PackState& state,
              PackedTune& out);

// What the check compares the crunched music with: the plain pack's layout, tables, bytes
// and features.
struct PlainPack {
  WrittenLayout layout;
  DataTables tables;
  int bytes = 0;
  FeatureState features;
};
PlainPack DescribePlainPack(const PackState& state);

// The crunch stage's check, with `state` holding the music CrunchMusic made of `plain`:
// keeps it, laid out anew, and appends the report when it plays as `plain` did and its
// features serve it; otherwise
// depacks and explores `file` again, as `plain` was, and appends the refusal. PackTune
// runs it; a test can plant a fault in `state` before it.
void TakeCrunched(std::span<const uint8_t> file, const PlainPack& plain, const CrunchReport& report,
                  PackState& state, std::string& console);

}  // namespace zspack
