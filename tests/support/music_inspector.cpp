/*
 * ReachParts marks what a player reaches, starting from every song's tracks: first the sectors
 * they play, then the glides, instruments and pulse or filter command parameters of those sectors
 * only. Next come the wave, pulse and filter program starts of reached instruments. Last, each
 * program is walked to mark its rows. The order is required, because instruments and program
 * starts count only from sectors already marked. Numbers past a table's written entries are
 * dropped rather than marked.
 */
#include "support/music_inspector.h"

#include <algorithm>
#include <vector>

#include "common/music_format.h"
#include "common/program_tables.h"

namespace zspack::testing {

namespace {

using Bytes = std::vector<uint8_t>;

// Reads outside the table give 0, so a walk that runs past the written rows sees zeros instead of
// indexing out of range.
uint8_t At(const Bytes& table, int index) {
  return index >= 0 && static_cast<size_t>(index) < table.size() ? table[static_cast<size_t>(index)] : 0;
}

// A selection past the entries held is not marked. For example, instrument 5 when adtb holds 3
// entries is left unmarked.
void Mark(std::array<uint8_t, kTableRows>& marks, int number, size_t held) {
  if (number >= 0 && static_cast<size_t>(number) < held) marks[static_cast<size_t>(number)] = 1;
}

// The rows of the pulse or filter programs at `starts`, a table written from row 1.
RowMarks ReachSteps(const Bytes& c1, const Bytes& c2, const Bytes& starts) {
  // `steps` remembers step starts already walked, so a last step linking back to an earlier one
  // ends the walk. Only `rows` is returned.
  RowMarks rows{}, steps{};
  auto holds = [&](int row) { return row >= 1 && static_cast<size_t>(row) < c1.size(); };
  for (const uint8_t s : starts) {
    // The holds check also drops row 0, since these tables are written from row 1.
    if (StartsNothing(s) || !holds(s)) continue;
    rows[s] = 1;
    // A step counts only when both its row and its second row are held.
    WalkProgramSteps(
        s, [&](int row) { return At(c2, row); }, [&](int p) { return HasSecondRow(p) && holds(p) && holds(SecondRow(p)); },
        [&](int p) { return steps[static_cast<size_t>(p)] != 0; },
        [&](int p) { steps[static_cast<size_t>(p)] = rows[static_cast<size_t>(p)] = rows[static_cast<size_t>(SecondRow(p))] = 1; });
  }
  return rows;
}

}  // namespace

ReachedParts ReachParts(const DataTables& t) {
  ReachedParts reached;
  for (const SongTables& song : t.songs) {
    for (const Bytes& track : song.tracks) {
      WalkEntries(track, {WalkEnd::kTrackEnd, false}, [&](int, uint8_t value) {
        const EntryRange<TrackEntry>& entry = ClassifyTrackEntry(value);
        if (entry.kind == TrackEntry::kSector) Mark(reached.sectors, SelectedNumber(entry, value), t.sectors.size());
      });
    }
  }
  const Bytes& adtb = t.instruments[kAdtb];
  Bytes wave, pulse, filter;  // the programs' starts
  for (size_t n = 0; n < t.sectors.size(); ++n) {
    if (reached.sectors[n] == 0) continue;
    const Bytes& bytes = t.sectors[n];
    WalkEntries(bytes, {WalkEnd::kSectorEnd, true}, [&](int i, uint8_t value) {
      const EntryRange<SectorEntry>& entry = ClassifySectorEntry(value);
      if (entry.kind == SectorEntry::kGlide) Mark(reached.glides, SelectedNumber(entry, value), t.gldtbl.size());
      if (entry.kind == SectorEntry::kInstrument) Mark(reached.instruments, SelectedNumber(entry, value), adtb.size());
      // A command in a sector's last byte has no parameter to read.
      if (!HasParameter(i, static_cast<int>(bytes.size()))) return;
      if (value == kPulseCommand) pulse.push_back(bytes[static_cast<size_t>(i) + 1]);
      if (value == kFilterCommand) filter.push_back(bytes[static_cast<size_t>(i) + 1]);
    });
  }
  for (size_t i = 0; i < adtb.size(); ++i) {
    if (reached.instruments[i] == 0) continue;
    wave.push_back(t.instruments[kAptb][i]);
    pulse.push_back(t.instruments[kPptb][i]);
    filter.push_back(t.instruments[kFptb][i]);
  }
  // Wave rows beyond kTableRows are not walked, because the marks arrays hold only that many.
  const auto waveRows = static_cast<int>(std::min<size_t>(t.wave.size(), kTableRows));
  for (const uint8_t s : wave) {
    WalkWaveProgram(
        s, [&](int r) { return At(t.wave, r); }, [&](int r) { return At(t.trans, r); }, [&](int r) { return r < waveRows; },
        [&](int r) { return reached.wave[static_cast<size_t>(r)] != 0; }, [&](int r) { reached.wave[static_cast<size_t>(r)] = 1; });
  }
  reached.pulse = ReachSteps(t.ptb1, t.ptb2, pulse);
  reached.filter = ReachSteps(t.ftb1, t.ftb2, filter);
  return reached;
}

}  // namespace zspack::testing
