// DeriveFeatures: the flags that come from the table maps, the instrument slots and the
// glide count, and the derived song, single speed and multispeed values.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "common/pack_options.h"
#include "explore/explore_fixture.h"
#include "features/derive_features.h"
#include "support/tune_builder.h"

namespace zspack::testing {
namespace {

// Parameterised test of DeriveFeatures: each DeriveCase row builds a tune image with TuneBuilder
// (per-song speeds and arpeggio speeds, hrtb and v3tb slots) and an Exploration (pulse and filter
// rows, glide count, highest instrument, speed-change entry flag), then checks the returned
// FeatureState. Flags are compared as their Names string, after the speed-change flag, when a row
// sets it, has been checked and cleared. SingleSpeed, SelectedSong and MultiSpeed are compared as
// optionals, so a row that leaves one unset expects no value.
struct DeriveCase {
  const char* name;
  int16_t requested = kAllSongs;
  // The defaults differ song to song, so a row with all songs and these speeds expects no single
  // speed.
  std::array<uint8_t, kSongCount> speeds = {1, 2, 3, 4};
  std::array<uint8_t, kSongCount> arpspds = {};
  bool speedChange = false;  // a track changes the speed
  int16_t glides = 0;
  // Row indices into PulseMap and FilterMap, 0 to 255; one marked row anywhere is enough for the
  // flag.
  std::vector<int> pulseRows = {}, filterRows = {};
  std::optional<int16_t> highest = std::nullopt;  // the highest instrument in use
  std::vector<uint8_t> hardRestart = {};  // hrtb from slot 0 on
  std::vector<uint8_t> vibrato = {};      // v3tb from slot 0 on
  const char* features = "";           // what DeriveFeatures sets besides _SPEEDCHANGE_
  std::optional<int16_t> singleSpeed = std::nullopt, selectedSong = std::nullopt, multiSpeed = std::nullopt;
};

// Single speed is a song's speed plus one: all four songs must share it when none is requested (5
// gives 6, 255 gives 256, hence int16_t), otherwise the requested song's alone counts, as in
// RequestedSong2 where speeds {1,7,3,9} give 3+1=4.
const DeriveCase kCases[] = {
    {.name = "AllSongsShareSpeed5", .speeds = {5, 5, 5, 5}, .singleSpeed = 6},
    {.name = "FirstSongDiffers", .speeds = {6, 5, 5, 5}},
    {.name = "MiddleSongDiffers", .speeds = {5, 5, 4, 5}},
    {.name = "LastSongDiffers", .speeds = {5, 5, 5, 6}},
    {.name = "Speed255Gives256", .speeds = {0xFF, 0xFF, 0xFF, 0xFF}, .singleSpeed = 256},
    {.name = "RequestedSong0", .requested = 0, .speeds = {9, 1, 2, 3}, .singleSpeed = 10, .selectedSong = 0},
    {.name = "RequestedSong2", .requested = 2, .speeds = {1, 7, 3, 9}, .singleSpeed = 4, .selectedSong = 2},
    {.name = "RequestedSong3", .requested = 3, .speeds = {5, 5, 5, 0}, .singleSpeed = 1, .selectedSong = 3},
    {.name = "SpeedChangeAllSongs", .speeds = {5, 5, 5, 5}, .speedChange = true},
    {.name = "SpeedChangeOneSong", .requested = 1, .speedChange = true, .selectedSong = 1},
    // The high nibble of song 0's arpeggio speed, and only of song 0's.
    {.name = "MultiSpeed3", .arpspds = {0x35, 0, 0, 0}, .multiSpeed = 3},
    {.name = "MultiSpeed1", .arpspds = {0x10, 0, 0, 0}, .multiSpeed = 1},
    {.name = "MultiSpeed15", .arpspds = {0xFF, 0, 0, 0}, .multiSpeed = 15},
    {.name = "LowNibbleIsNoMultiSpeed", .arpspds = {0x0F, 0x40, 0x40, 0x40}},
    {.name = "OtherSongsDoNotCount", .arpspds = {0x21, 0x70, 0x70, 0x70}, .multiSpeed = 2},
    {.name = "RequestedSongDoesNotCount", .requested = 1, .arpspds = {0, 0x10, 0, 0}, .singleSpeed = 3,
     .selectedSong = 1},
    {.name = "Glides", .glides = 1, .features = "_GLIDES_"},
    {.name = "OnePulseRowAnywhere", .pulseRows = {255}, .features = "_PULSE_"},
    {.name = "OneFilterRowAnywhere", .filterRows = {0}, .features = "_FILTERS_"},
    {.name = "BothTables", .pulseRows = {128}, .filterRows = {1, 200}, .features = "_FILTERS_ _PULSE_"},
    // Every slot up to the highest instrument in use counts, unused slots in between too.
    {.name = "NoInstrumentExaminesNoSlot", .hardRestart = {0, 1}, .vibrato = {1, 1}},
    {.name = "SlotZeroAlone", .highest = 0, .features = "_HR0_"},
    {.name = "EveryHardRestartKind", .highest = 3, .hardRestart = {3, 2, 1, 0},
     .features = "_HR0_ _HR1_ _HR2_ _HR3_"},
    {.name = "HardRestart4OrMoreIsNone", .highest = 2, .hardRestart = {4, 0xFF, 0x10}},
    {.name = "Vibrato", .highest = 1, .hardRestart = {5, 5}, .vibrato = {0, 0x80}, .features = "_VIBRATO_"},
    {.name = "SlotsAboveTheHighestDoNotCount", .highest = 1, .hardRestart = {4, 4, 1, 2}, .vibrato = {0, 0, 1}},
    {.name = "LastSlot", .highest = 31, .hardRestart = std::vector<uint8_t>(31, 7), .features = "_HR0_"},
};

class Derive : public ::testing::TestWithParam<DeriveCase> {};

TEST_P(Derive, FlagsAndValues) {
  const DeriveCase& c = GetParam();
  TuneBuilder tune;
  // Every song's speed and arpeggio speed is written, so a row changes only the fields it names;
  // zero arpeggio speeds give no multispeed.
  for (int s = 0; s < kSongCount; ++s) {
    tune.Speed(s, c.speeds[static_cast<size_t>(s)]).Arpspds(s, c.arpspds[static_cast<size_t>(s)]);
  }
  // Slot i goes to table start plus i; rows that list slots above the highest instrument check
  // that those slots are ignored.
  for (size_t i = 0; i < c.hardRestart.size(); ++i) tune.Poke(addr::hrtb + static_cast<uint32_t>(i), c.hardRestart[i]);
  for (size_t i = 0; i < c.vibrato.size(); ++i) tune.Poke(addr::v3tb + static_cast<uint32_t>(i), c.vibrato[i]);
  Exploration found;
  for (int r : c.pulseRows) found.maps.PulseMap[static_cast<size_t>(r)] = 1;
  for (int r : c.filterRows) found.maps.FilterMap[static_cast<size_t>(r)] = 1;
  found.counts.GlideCount = c.glides;
  found.counts.HighestInstrument = c.highest;
  // A speed change reaches DeriveFeatures only as a flag already set in the exploration's entry
  // features.
  if (c.speedChange) found.entryFeatures.Set(Feature::kSpeedChange);
  PackOptions options;
  options.RequestedSong = c.requested;

  // SelectedSong maps RequestedSong to the selected song passed in; the rows expect no selected
  // song when all songs are requested.
  const FeatureState f = DeriveFeatures(tune.Image(), found, SelectedSong(options));

  FeatureFlags flags = f;
  // The speed-change flag comes through from the entry features, so it is checked and cleared here
  // instead of being spelled out in each row's features string.
  if (c.speedChange) {
    EXPECT_TRUE(flags.Has(Feature::kSpeedChange));
    flags.flags[static_cast<size_t>(Feature::kSpeedChange)] = false;
  }
  EXPECT_EQ(Names(flags), c.features);
  EXPECT_EQ(f.SingleSpeed, c.singleSpeed);
  EXPECT_EQ(f.SelectedSong, c.selectedSong);
  EXPECT_EQ(f.MultiSpeed, c.multiSpeed);
}

// Each instance is named after its row, so row names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(DeriveFeatures, Derive, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zspack::testing
