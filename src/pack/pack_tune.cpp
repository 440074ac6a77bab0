#include "pack/pack_tune.h"

#include "crunch/crunch_report.h"
#include "explore/explore_music.h"
#include "features/derive_features.h"
#include "output/data_file.h"
#include "output/defines_file.h"
#include "pack/music_view.h"

namespace zspack {

namespace {

// Depacks the file into the cleared image and explores it; the exploration report goes
// to `console`.
DepackStatus DepackAndExplore(std::span<const uint8_t> file, PackState& state, std::string& console) {
  console.clear();
  state.image.Clear();
  const DepackStatus depack = DepackMusic(file, state.image);
  if (depack == DepackStatus::kDone) state.exploration = ExploreMusic(state.image, console);
  return depack;
}

// Whether the crunched music's features serve it: each one its reached parts call for is
// on, and none is on that the plain pack left off. The speeds need no check of their own:
// they come from the song records and arpspds, which crunching never writes, and from
// whether a speed change is called for, which the flags cover.
bool FeaturesServe(const FeatureFlags& crunched, const FeatureFlags& plain, const FeatureFlags& calls) {
  for (size_t f = 0; f < kFeatureCount; ++f) {
    if ((calls.flags[f] && !crunched.flags[f]) || (crunched.flags[f] && !plain.flags[f])) return false;
  }
  return true;
}

}  // namespace

void PackTune(std::span<const uint8_t> file, const PackOptions& options, PackState& state,
              PackedTune& out) {
  out.defines.clear();
  out.data.clear();
  out.depack = DepackAndExplore(file, state, out.console);
  if (out.depack != DepackStatus::kDone) return;
  const std::optional<int16_t> selected = SelectedSong(options);
  state.layout = LayOutDataFile(state.image, state.exploration, selected);
  if (options.RunCrunchStage) {
    const PlainPack plain = DescribePlainPack(state);
    const CrunchReport report = CrunchMusic(state.image, state.exploration, plain.layout);
    TakeCrunched(file, plain, report, state, out.console);
  }
  state.features = DeriveFeatures(state.image, state.exploration, selected);
  out.defines = RenderDefinesFile(options, state.features);
  AppendDataFile(out.data, state.image, state.layout, options.InputName);
}

PlainPack DescribePlainPack(const PackState& state) {
  return {state.layout, ResolveDataTables(state.image, state.layout), CountDataBytes(state.layout),
          DeriveFeatures(state.image, state.exploration, state.layout.selected)};
}

void TakeCrunched(std::span<const uint8_t> file, const PlainPack& plain, const CrunchReport& report,
                  PackState& state, std::string& console) {
  state.layout = LayOutDataFile(state.image, state.exploration, plain.layout.selected);
  MusicViewer viewer;
  const MusicView before = viewer.View(plain.tables);
  const MusicView after = viewer.View(ResolveDataTables(state.image, state.layout));
  if (before != after ||
      !FeaturesServe(DeriveFeatures(state.image, state.exploration, plain.layout.selected), plain.features, after.calls)) {
    DepackAndExplore(file, state, console);
    state.layout = plain.layout;
    AppendCrunchRefused(console);
    return;
  }
  AppendCrunchReport(console, report, {plain.layout, plain.bytes}, {state.layout, CountDataBytes(state.layout)});
}

}  // namespace zspack
