/*
 * Marks the wave/arpeggio table rows that used instruments' programs reach, reports each
 * instrument whose program steps on from the last row, and prints the usage map. It then moves the
 * marked rows down to rows 0 and up in their old order, renumbering jump links and used
 * instruments' start rows to match. The image is changed in place, and the returned map always
 * marks rows 0 to kept - 1 without a gap.
 */
#include "explore/wave_table.h"

#include <array>

#include "common/program_tables.h"
#include "common/text.h"
#include "explore/map_text.h"

namespace zspack {

namespace {

// Marks the rows instrument i's program reaches; false when it steps on from the last row.
bool MarkWaveProgram(const MusicImage& image, int instrument, RowMarks& map) {
  const ProgramStop stop = WalkWaveProgram(
      image.Byte(addr::aptb + static_cast<uint32_t>(instrument)),
      [&](int row) { return image.Byte(addr::wave + static_cast<uint32_t>(row)); },
      [&](int row) { return image.Byte(addr::trans + static_cast<uint32_t>(row)); },
      [](int row) { return row < kTableRows; }, [&](int row) { return map[static_cast<size_t>(row)] != 0; },
      [&](int row) { map[static_cast<size_t>(row)] = 1; });
  return stop != ProgramStop::kLeft;
}

void CompactWaveTable(MusicImage& image, const InstrumentMarks& instruments, RowMarks& map,
                      std::string& console) {
  // newRow[r] counts the marked rows before r. With marks at rows 0, 2 and 5, rows 2 and 5 move to
  // rows 1 and 2.
  std::array<uint8_t, kTableRows> newRow{};
  unsigned kept = 0;
  bool moves = false;
  for (unsigned r = 0; r < kTableRows; ++r) {
    newRow[r] = static_cast<uint8_t>(kept);
    if (map[r] != 0) {
      if (kept != r) moves = true;
      ++kept;
    }
  }
  // Nothing moves when the marks already fill rows 0 and up without a gap. In that case the image
  // stays as it is and no reorganised map is printed.
  if (!moves) return;

  // Ascending order never overwrites a row that is still to move, since new(r) <= r.
  for (unsigned r = 0; r < kTableRows; ++r) {
    if (map[r] == 0) continue;
    const uint8_t kind = image.Byte(addr::wave + r);
    uint8_t link = image.Byte(addr::trans + r);
    // Only a jump row's link is renumbered to its target's new row; every other row keeps its
    // trans byte unchanged.
    if (ClassifyWaveRow(kind) == WaveRow::kJumps) link = newRow[link];
    image.Set(addr::wave + newRow[r], kind);
    image.Set(addr::trans + newRow[r], link);
  }
  for (uint32_t i = 0; i < kInstrumentCount; ++i) {
    if (instruments[i] == 0) continue;
    // Instruments that are not used keep their old start rows.
    image.Set(addr::aptb + i, newRow[image.Byte(addr::aptb + i)]);
  }
  for (unsigned r = 0; r < kTableRows; ++r) map[r] = r < kept ? 1 : 0;

  console += "after Reorganizing :\n";
  AppendMapLines(console, map, kTableMapLine);
}

}  // namespace

RowMarks ExploreWaveTable(MusicImage& image, const InstrumentMarks& instruments,
                          std::string& console) {
  RowMarks map{};
  for (int i = 0; i < kInstrumentCount; ++i) {
    if (instruments[static_cast<size_t>(i)] == 0) continue;
    if (!MarkWaveProgram(image, i, map)) {
      console += "Error in wavetable/arpeggiotable of Instrument #";
      AppendNumber(console, i);
      console += ". Sound will probably be weird there ...\n";
    }
  }
  console += "Wavetable/Arpeggiotable - usage :\n";
  AppendMapLines(console, map, kTableMapLine);
  CompactWaveTable(image, instruments, map, console);
  return map;
}

}  // namespace zspack
