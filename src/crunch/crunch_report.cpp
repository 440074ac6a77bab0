/*
 * Builds the console text of the crunch stage: the data file's bytes before and after, then either
 * why nothing was crunched, or one line per program table left unchanged followed by one tally per
 * part whose count changed. Both packs' counts come from their WrittenLayout through CountParts,
 * and AppendTallies pairs them part by part in CrunchedPart order.
 */
#include "crunch/crunch_report.h"

#include <algorithm>

#include "common/text.h"

namespace zspack {

namespace {

using PartCounts = std::array<int, kCrunchedParts>;

// Each part as the layout writes it; a sector written whole is one with bytes of its own.
PartCounts CountParts(const WrittenLayout& layout) {
  // Only hosts count: sectors in use whose bytes stand under their own label, not tails written
  // inside another sector.
  int wholeSectors = 0;
  for (int n = 0; n < kSectorCount; ++n) wholeSectors += layout.IsHost(n) ? 1 : 0;
  int tracks = 0;
  for (int t = 0; t < kTrackCount; ++t) tracks += layout.Writes(t) ? 1 : 0;
  // The order must match CrunchedPart. Pulse and filter counts are floored at 1, so a table of no
  // rows and a table of one row tally alike.
  return {layout.instrumentRows, layout.listedSectors, wholeSectors, layout.glideRows, tracks,
          layout.waveRows, std::max(layout.pulseRows, 1), std::max(layout.filterRows, 1)};
}

void AppendTallies(std::string& console, const PartCounts& before, const PartCounts& after) {
  for (size_t p = 0; p < kCrunchedParts; ++p) {
    // Of the sectors left, how many another one's tail did not take in.
    const bool ofTheLeft = p == static_cast<size_t>(CrunchedPart::kWholeSectors);
    // Whole sectors are measured against the sectors left after crunching, not before: with 12
    // sectors left and 9 hosts the line reads "sectors written whole 12 -> 9".
    const int from = ofTheLeft ? after[static_cast<size_t>(CrunchedPart::kSectors)] : before[p];
    if (from == after[p]) continue;
    console += kCrunchedPartNames[p];
    console += ' ';
    AppendNumber(console, from);
    console += " -> ";
    AppendNumber(console, after[p]);
    console += '\n';
  }
}

}  // namespace

void AppendCrunchReport(std::string& console, const CrunchReport& crunched, const PackedData& before,
                        const PackedData& after) {
  console += "Crunching music data ... ";
  AppendNumber(console, before.bytes);
  console += " -> ";
  AppendNumber(console, after.bytes);
  console += " bytes.\n";
  // An unfollowable crunch changed nothing, so no table or tally lines follow.
  if (crunched.unfollowable) {
    console += "nothing crunched: a track or sector of the packed songs has no end, or a track loops from its last entry.\n";
    return;
  }
  for (size_t t = 0; t < kProgramTables; ++t) {
    const LeftAsIs why = crunched.leftAsIs[t];
    if (why == LeftAsIs::kNo) continue;
    console += kProgramTableNames[t];
    console += why == LeftAsIs::kReadsOutside ? " table left as it is: a program reads rows that are not written.\n"
                                              : " table left as it is: a row is a value to one program and a link to another.\n";
  }
  AppendTallies(console, CountParts(before.layout), CountParts(after.layout));
}

void AppendCrunchRefused(std::string& console) {
  console += "Crunching would change the music ... packed without crunching; please report this tune.\n";
}

}  // namespace zspack
