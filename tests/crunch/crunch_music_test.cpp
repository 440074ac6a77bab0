// Crunching, one kind of leftover per row: the report lines it prints, a line the crunched
// data file must hold, and, for every row, the same music view as the plain pack's with
// no more bytes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "output/data_file.h"
#include "output/data_tables.h"
#include "pack/music_view.h"
#include "pack/pack_tune.h"
#include "support/tune_builder.h"

namespace zspack::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// Each row builds its own tune on top of the one wave row the test sets first. It then names every
// line the console must print after the bytes line, in order, and a piece of text that must appear
// somewhere in the crunched data file.
struct CrunchCase {
  const char* name;
  std::function<void(TuneBuilder&)> build;
  std::vector<std::string> report;  // the lines after the bytes line
  std::string data;                 // a piece of the crunched the_data.a
  // kAllSongs packs every song. A number goes to options.RequestedSong for both packs, so with 1
  // only song 1's sectors and instruments are explored and crunched.
  int16_t song = kAllSongs;
};

// Song 0 plays `sectors` on voice 0; voices 1 and 2 play sector 0 twice and thrice.
void OneSong(TuneBuilder& t, Bytes sectors) {
  // Voice 0's track ends with 0xFF like the two fixed tracks. TrackWithoutEndCrunchesNothing shows
  // that a track with no end leaves the music uncrunched.
  sectors.push_back(0xFF);
  // Every voice plays sector 0, so a row's sector 0 is always used.
  t.Song(0, sectors, {0, 0, 0xFF}, {0, 0, 0, 0xFF});
}

// The names become the test names through the lambda at INSTANTIATE_TEST_SUITE_P, so each must be
// unique and made of letters and digits only.
const CrunchCase kCases[] = {
    {"InstrumentNumbersCloseUp",
     [](TuneBuilder& t) {
       OneSong(t, {0});
       // Only instruments 1 and 4 are used. Numbers 0 to 4 make 5 before the crunch, and the two
       // kept become 0 and 1, so $C1,$C4 is written as $C0,$C1.
       t.Sector(0, {0xC1, 0x30, 0xC4, 0x32, 0xFF}).Instrument(1, {.ad = 0x11}).Instrument(4, {.ad = 0x44});
     },
     {"instruments 5 -> 2"}, ".sec00\r\n\t!by $C0,$30,$C1,$32,$FF"},
    {"IdenticalInstrumentsMerge",
     [](TuneBuilder& t) {
       OneSong(t, {0});
       // Instrument 2 has every field of instrument 0, so its select $C2 comes out as $C0.
       // Instrument 1 differs in both fields and stays $C1.
       t.Sector(0, {0xC0, 0x30, 0xC1, 0x31, 0xC2, 0xFF})
           .Instrument(0, {.ad = 9, .hardRestart = 1}).Instrument(1, {.ad = 8}).Instrument(2, {.ad = 9, .hardRestart = 1});
     },
     {"instruments 3 -> 2"}, ".sec00\r\n\t!by $C0,$30,$C1,$31,$C0,$FF"},
    {"InstrumentsWithCopiedWaveProgramsMerge",
     [](TuneBuilder& t) {
       OneSong(t, {0});
       t.Sector(0, {0xC0, 0x30, 0xC1, 0xFF}).Instrument(0, {.wave = 0}).Instrument(1, {.wave = 2});
       // Rows 2 and 3 repeat rows 0 and 1. Instrument 1's program is then a copy of instrument
       // 0's, which makes the instruments equal too.
       t.WaveRows(0, {{0x41, 0}, {0xFF, 0}, {0x41, 0}, {0xFF, 0}});
     },
     {"instruments 2 -> 1", "wave rows 4 -> 2"}, "wave\r\n\t!by $41,$FF"},
    {"CopiedSectorsMerge",
     [](TuneBuilder& t) {
       OneSong(t, {0, 1, 2});
       // Sectors 1 and 2 hold the same bytes. Once they merge, the track names sector 1 twice:
       // $00,$01,$01.
       t.Sector(0, {0x30, 0xFF}).Sector(1, {0x31, 0xFF}).Sector(2, {0x31, 0xFF});
     },
     {"sectors 3 -> 2"}, ".trk00\r\n\t!by $00,$01,$01,$FF"},
    {"SectorsIdenticalOnceTheirInstrumentsMerge",
     [](TuneBuilder& t) {
       OneSong(t, {0, 1});
       // The sectors differ only in the instrument they select. Merging the instruments makes them
       // equal, so voice 0's track becomes $00,$00,$FF, the same as voice 1's; that is where
       // tracks 3 -> 2 comes from.
       t.Sector(0, {0xC0, 0x30, 0xFF}).Sector(1, {0xC1, 0x30, 0xFF}).Instrument(0, {.sr = 3}).Instrument(1, {.sr = 3});
     },
     {"instruments 2 -> 1", "sectors 2 -> 1", "tracks 3 -> 2"}, ".trk00\r\n\t!by $00,$00,$FF"},
    {"SectorThatEndsAnotherIsWrittenInsideIt",
     [](TuneBuilder& t) {
       OneSong(t, {0, 1});
       // Sector 1 is the tail of sector 0. Sector 0 is written as its one byte $30 followed by
       // .sec01's label, and it runs on into sector 1's bytes.
       t.Sector(0, {0x30, 0x31, 0x32, 0xFF}).Sector(1, {0x31, 0x32, 0xFF});
     },
     {"sectors written whole 2 -> 1"}, ".sec00\r\n\t!by $30\r\n.sec01\r\n\t!by $31,$32,$FF"},
    {"IdenticalTracksShareALabel",
     [](TuneBuilder& t) { t.Song(0, {0, 0xFF}, {0, 0xFF}, {1, 0xFF}).Sector(0, {0x30, 0xFF}).Sector(1, {0x31, 0xFF}); },
     {"tracks 3 -> 2"}, "\t!by <.trk00,>.trk00,<.trk00,>.trk00,<.trk02,>.trk02,"},
    {"CopiedGlidesMerge",
     [](TuneBuilder& t) {
       OneSong(t, {0});
       // Glides 1 and 3 hold the same values, so both selects, $61 and $63, are written as $60.
       t.Sector(0, {0x61, 0x30, 0x63, 0x32, 0xFF}).Glide(1, 0x10, 0x20).Glide(3, 0x10, 0x20);
     },
     {"glides 2 -> 1"}, ".sec00\r\n\t!by $60,$30,$60,$32,$FF"},
    {"SingleSongLeavesTheOtherSongsOut",
     [](TuneBuilder& t) {
       t.Song(0, {0, 0xFF}, {0, 0, 0xFF}, {0, 0, 0, 0xFF}).Song(1, {1, 0xFF}, {1, 1, 0xFF}, {1, 1, 1, 0xFF});
       // Song 1 alone is packed. Its sector 1 and instrument 1 become sector 0 and instrument 0,
       // which gives $C0,$31 where the song's bytes were $C1,$31.
       t.Sector(0, {0xC0, 0x30, 0xFF}).Sector(1, {0xC1, 0x31, 0xFF}).Instrument(0, {.ad = 1}).Instrument(1, {.ad = 2});
     },
     {"instruments 2 -> 1", "sectors 2 -> 1"}, ".sec00\r\n\t!by $C0,$31,$FF", 1},
    {"PulseRowsCloseUp",
     [](TuneBuilder& t) {
       OneSong(t, {0});
       t.Sector(0, {0xC0, 0x30, 0xFF}).Instrument(0, {.pulse = 5});
       // Instrument 0's program began at row 5. The expected pptb byte $01 shows it starts at row
       // 1 once the table closes up.
       t.PulseRows(1, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {0x50, 0x51}, {0x60, 0x61}, {0x70, 0}});
     },
     {"pulse rows 7 -> 3"}, "pptb\r\n\t!by $01"},
    {"FilterStartOfACommandMoves",
     [](TuneBuilder& t) {
       OneSong(t, {0});
       t.Sector(0, {0xF6, 0x04, 0x30, 0xFF});
       // The $F6 command's parameter moves with the filter rows it points at: the crunched sector
       // reads $F6,$01 where the tune had $F6,$04.
       t.FilterRows(1, {{1, 1}, {2, 2}, {3, 3}, {0x50, 0x51}, {0x60, 0x61}, {0x70, 0}});
     },
     {"filter rows 6 -> 3"}, ".sec00\r\n\t!by $F6,$01,$30,$FF"},
    {"PulseTailsShare",
     [](TuneBuilder& t) {
       OneSong(t, {0});
       t.Sector(0, {0xC0, 0x30, 0xC1, 0xFF}).Instrument(0, {.pulse = 1}).Instrument(1, {.pulse = 8});
       // Program 1 steps to row 4, program 8 to row 11: both play the step 4 / 11 alone.
       t.PulseRows(1, {{1, 1}, {2, 2}, {3, 4}, {0x40, 0x41}, {0x42, 0}});
       // Because the two programs share their last rows, the crunched pulse table comes out four
       // rows shorter.
       t.PulseRows(8, {{8, 8}, {9, 9}, {10, 11}, {0x40, 0x41}, {0x42, 0}});
     },
     {"pulse rows 12 -> 8"}, "ptb2 = *-1\r\n\t!by $01,$02,$04,$41,$00,$08,$09,$04"},
    {"PulseProgramsApartByTheirStepsSecondRow",
     [](TuneBuilder& t) {
       OneSong(t, {0});
       // Programs 1 and 5 differ in column 1 of their step's second row alone; row 4 is left over.
       t.Sector(0, {0xC0, 0x30, 0xC1, 0xFF}).Instrument(0, {.pulse = 1}).Instrument(1, {.pulse = 5});
       // Only one row is saved, 7 -> 6. Instrument 1's program now starts at row 4, as pptb
       // $01,$04 shows.
       t.PulseRows(1, {{1, 1}, {2, 2}, {3, 0}}).PulseRows(5, {{1, 1}, {2, 2}, {9, 0}});
     },
     {"pulse rows 7 -> 6"}, "pptb\r\n\t!by $01,$04"},
    {"WaveProgramThatIsATailStartsInsideTheOther",
     [](TuneBuilder& t) {
       OneSong(t, {0});
       t.Sector(0, {0xC0, 0x30, 0xC1, 0xFF}).Instrument(0, {.wave = 0}).Instrument(1, {.wave = 3});
       // Rows 3 and 4 equal rows 1 and 2, so instrument 1 starts at row 1 inside instrument 0's
       // program (aptb $00,$01). Row 0's first entry keeps the three rows apart from a plain copy.
       t.WaveRows(0, {{0x41, 1}, {0x21, 2}, {0xFF, 0}, {0x21, 2}, {0xFF, 0}});
     },
     {"wave rows 5 -> 3"}, "aptb\r\n\t!by $00,$01"},
    {"ProgramReadingRowsNotWrittenIsLeft",
     [](TuneBuilder& t) {
       OneSong(t, {0});
       // Instrument 1 starts inside instrument 0's program, and its step reads row 6.
       t.Sector(0, {0xC0, 0xC1, 0x30, 0xFF}).Instrument(0, {.pulse = 3}).Instrument(1, {.pulse = 4});
       // The whole pulse table is left as it was, so pptb keeps the start rows 3 and 4.
       t.PulseRows(3, {{3, 3}, {4, 4}, {5, 0}});
     },
     {"pulse table left as it is: a program reads rows that are not written."}, "pptb\r\n\t!by $03,$04"},
    {"RowThatIsValueAndLinkIsLeft",
     [](TuneBuilder& t) {
       OneSong(t, {0});
       // Row 3 ends program 1's step and begins program 2's.
       t.Sector(0, {0xC0, 0xC1, 0x30, 0xFF}).Instrument(0, {.pulse = 2}).Instrument(1, {.pulse = 1});
       // The table is refused whole again, and pptb keeps 2 and 1.
       t.PulseRows(1, {{1, 1}, {2, 2}, {3, 0}, {4, 0}});
     },
     {"pulse table left as it is: a row is a value to one program and a link to another."}, "pptb\r\n\t!by $02,$01"},
    {"TrackWithoutEndCrunchesNothing",
     [](TuneBuilder& t) {
       // Voice 1's track is 256 zeros with no 0xFF. The crunch is skipped entirely, and instrument
       // 1 keeps its place at index 1 of adtb.
       t.Song(0, {0, 0xFF}, Bytes(256, 0), {0, 0xFF}).Sector(0, {0xC1, 0x30, 0xFF}).Instrument(1, {.ad = 1});
     },
     {"nothing crunched: a track or sector of the packed songs has no end, or a track loops from its last entry."},
     "adtb\r\n\t!by $00,$01"},
};

// The fixture only carries the parameter. All the work happens in the one test below.
class Crunch : public ::testing::TestWithParam<CrunchCase> {};

// Each row is packed twice, plain and crunched. The crunched pack must print the row's report,
// contain its data text, be no larger, and play the same.
TEST_P(Crunch, ReportsWhatWentAndPlaysTheSame) {
  const CrunchCase& c = GetParam();
  TuneBuilder tune;
  // This runs before c.build, so a row that writes its own wave rows from 0 writes after it.
  tune.WaveRows(0, {{0xFF, 0}});  // every instrument's wave program ends at once
  c.build(tune);
  PackOptions options;
  options.RequestedSong = c.song;
  // The states are kept on the heap because each holds a whole pack (the header gives 60 KB).
  auto plain = std::make_unique<PackState>();
  auto crunched = std::make_unique<PackState>();
  PackedTune plainOut, crunchedOut;
  // The two packs differ only in RunCrunchStage, so any difference between their outputs comes
  // from the crunch stage.
  PackTune(tune.File(), options, *plain, plainOut);
  options.RunCrunchStage = true;
  PackTune(tune.File(), options, *crunched, crunchedOut);

  // Everything after this line is the crunch report. The first getline below reads and discards
  // the bytes line itself.
  const size_t bytesLine = crunchedOut.console.find("Crunching music data ... ");
  ASSERT_NE(bytesLine, std::string::npos) << crunchedOut.console;
  std::istringstream after(crunchedOut.console.substr(bytesLine));
  std::string line;
  std::getline(after, line);
  std::vector<std::string> report;
  while (std::getline(after, line)) report.push_back(line);
  EXPECT_EQ(report, c.report) << crunchedOut.console;
  // The fragment may lie anywhere in the file. Only its exact text, CR LF line ends included, is
  // matched.
  EXPECT_NE(crunchedOut.data.find(c.data), std::string::npos) << crunchedOut.data;

  // Crunching may keep the byte count but must never grow it.
  EXPECT_LE(CountDataBytes(crunched->layout), CountDataBytes(plain->layout));
  MusicViewer viewer;
  // The music views are compared whole, so a crunch that changed any note, instrument or table
  // read would fail here.
  EXPECT_EQ(viewer.View(ResolveDataTables(plain->image, plain->layout)),
            viewer.View(ResolveDataTables(crunched->image, crunched->layout)));
}

// The case name is used as the test name, so a failing row is reported by name.
INSTANTIATE_TEST_SUITE_P(Leftovers, Crunch, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CrunchCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zspack::testing
