// The check before crunched music is written: a fault planted in what CrunchMusic made
// must send the run back to the plain pack with the refusal line, and an unchanged
// crunch is taken.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/music_layout.h"
#include "features/derive_features.h"
#include "output/data_file.h"
#include "output/defines_file.h"
#include "pack/pack_tune.h"
#include "support/demo_tune.h"

namespace zspack::testing {
namespace {

// The whole line TakeCrunched must add after the plain pack's console when it refuses. Any change
// to its wording fails every planted row.
const std::string kRefused = "Crunching would change the music ... packed without crunching; please report this tune.\n";

TEST(CrunchCheck, PlantedFaultKeepsThePlainPack) {
  // Each row plants one fault into the state after CrunchMusic has run. `taken` says whether the
  // crunch must still be kept. Only the first row plants nothing.
  const struct {
    const char* what;
    void (*plant)(PackState&);
    bool taken;
  } table[] = {
      {"nothing planted", [](PackState&) {}, true},
      {"an instrument's attack", [](PackState& c) { c.image.Set(addr::adtb, c.image.Byte(addr::adtb) ^ 0x10); }, false},
      {"a note of a sector", [](PackState& c) { c.image.Set(SectorAddress(1) + 2, 0x31); }, false},
      {"a pulse row", [](PackState& c) { c.image.Set(addr::ptb1 + 1, 0x09); }, false},
      {"a track naming another's label", [](PackState& c) { c.exploration.trackLabels[5] = 2; }, false},
      {"a sector named the tail of another", [](PackState& c) { c.exploration.sectorPlaces[1] = {0, 1}; }, false},
      {"one glide less", [](PackState& c) { c.exploration.counts.GlideCount = 1; }, false},
      {"a sector command's feature off",
       [](PackState& c) { c.exploration.entryFeatures.flags[static_cast<size_t>(Feature::kTieNotes)] = false; }, false},
      {"a feature the plain pack left off", [](PackState& c) { c.exploration.entryFeatures.Set(Feature::kTuneFf); }, false},
  };
  const std::vector<uint8_t> file = DemoTuneFile();
  PackOptions options;
  options.InputName = "demo.prg";
  auto plain = std::make_unique<PackState>();
  PackedTune plainOut;
  // The plain pack is made once. Each row copies its state, so every row starts from the same
  // exploration and image.
  PackTune(file, options, *plain, plainOut);
  ASSERT_EQ(plainOut.depack, DepackStatus::kDone);
  options.RunCrunchStage = true;
  auto packed = std::make_unique<PackState>();
  PackedTune crunchedOut;
  PackTune(file, options, *packed, crunchedOut);
  // If the demo tune stopped crunching, the taken row could not tell the crunched result from the
  // plain one.
  ASSERT_NE(crunchedOut.data, plainOut.data) << "the demo tune no longer crunches";

  for (const auto& row : table) {
    // The row works on a copy, so *plain stays untouched for the image comparison at the end of
    // the row.
    auto state = std::make_unique<PackState>(*plain);
    const PlainPack plainPack = DescribePlainPack(*state);
    const CrunchReport report = CrunchMusic(state->image, state->exploration, plainPack.layout);
    // The fault goes in after CrunchMusic, so it sits in what the crunch made rather than in what
    // the crunch read.
    row.plant(*state);
    // Snapshot of the planted image. A taken crunch must leave exactly this image.
    const MusicImage planted = state->image;
    std::string console = plainOut.console;
    TakeCrunched(file, plainPack, report, *state, console);
    std::string data;
    AppendDataFile(data, state->image, state->layout, options.InputName);
    // Taken rows must match the full crunched run in defines and data. Refused rows must match the
    // plain run.
    const PackedTune& expected = row.taken ? crunchedOut : plainOut;
    EXPECT_EQ(console, row.taken ? crunchedOut.console : plainOut.console + kRefused) << row.what;
    EXPECT_EQ(RenderDefinesFile(options, DeriveFeatures(state->image, state->exploration, std::nullopt)), expected.defines)
        << row.what;
    EXPECT_EQ(data, expected.data) << row.what;
    // A refusal must put back the plain image byte for byte, planted fault included.
    EXPECT_EQ(state->image == (row.taken ? planted : plain->image), true) << row.what;
  }
}

}  // namespace
}  // namespace zspack::testing
