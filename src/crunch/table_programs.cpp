#include "crunch/table_programs.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <tuple>

#include "common/music_layout.h"
#include "common/pack_state.h"
#include "common/program_tables.h"

namespace zspack {

namespace {

constexpr int kNone = -1;
// A row's or a step's bytes as one token, the first byte highest.
constexpr unsigned kBitsPerByte = 8;
constexpr uint32_t Token(std::initializer_list<uint8_t> bytes) {
  uint32_t token = 0;
  for (const uint8_t b : bytes) token = token << kBitsPerByte | b;
  return token;
}
// Where a position sends the player next, besides another position.
constexpr int kStreamEnds = -1;
constexpr int kStreamLeaves = -2;  // into rows the data does not hold
using RowNumbers = std::array<int, kTableRows>;

// Sorts the given positions into classes of the same play: first by what a position
// holds and whether the program ends, leaves the rows held or goes on there, then again
// and again by the class it goes on to, until no class splits. Two positions end in one
// class exactly when a player reads the same rows from them on, for ever or to the end.
RowNumbers SamePlay(const RowMarks& positions, const std::array<uint32_t, kTableRows>& token, const RowNumbers& next) {
  constexpr int kGoesOn = -3;
  RowNumbers kind{};
  size_t kinds = 0;
  {
    std::map<std::pair<uint32_t, int>, int> first;
    for (size_t p = 0; p < positions.size(); ++p) {
      if (positions[p] == 0) continue;
      const std::pair<uint32_t, int> key{token[p], next[p] >= 0 ? kGoesOn : next[p]};
      kind[p] = first.try_emplace(key, static_cast<int>(first.size())).first->second;
    }
    kinds = first.size();
  }
  for (;;) {
    std::map<std::pair<int, int>, int> first;
    RowNumbers refined{};
    for (size_t p = 0; p < positions.size(); ++p) {
      if (positions[p] == 0) continue;
      const int to = next[p] >= 0 ? kind[static_cast<size_t>(next[p])] : next[p];
      refined[p] = first.try_emplace({kind[p], to}, static_cast<int>(first.size())).first->second;
    }
    kind = refined;
    if (first.size() == kinds) return kind;
    kinds = first.size();
  }
}

// For each class, the lowest position in it.
RowNumbers LowestOfEach(const RowMarks& positions, const RowNumbers& kind) {
  RowNumbers lowest;
  lowest.fill(kNone);
  for (size_t p = 0; p < positions.size(); ++p) {
    if (positions[p] != 0 && lowest[static_cast<size_t>(kind[p])] == kNone) lowest[static_cast<size_t>(kind[p])] = static_cast<int>(p);
  }
  return lowest;
}

CrunchedTable Unchanged(const MusicImage& image, uint32_t first, int rows, LeftAsIs why) {
  CrunchedTable table;
  table.leftAsIs = why;
  for (size_t s = 0; s < table.start.size(); ++s) table.start[s] = static_cast<uint8_t>(s);
  for (int r = 0; r < rows; ++r) {
    table.column1.push_back(image.Byte(first + static_cast<uint32_t>(r)));
    table.column2.push_back(image.Byte(first + kPageSize + static_cast<uint32_t>(r)));
  }
  return table;
}

// --- the wavetable ----------------------------------------------------------------------

struct WaveRows {
  std::array<uint8_t, kTableRows> wave{}, trans{};
  int held = 0;

  bool Jumps(int r) const { return ClassifyWaveRow(wave[static_cast<size_t>(r)]) == WaveRow::kJumps; }
};

WaveRows ReadWaveRows(const MusicImage& image, int held) {
  WaveRows rows;
  rows.held = std::clamp(held, 0, kTableRows);
  for (size_t r = 0; r < rows.wave.size() && static_cast<int>(r) < rows.held; ++r) {
    rows.wave[r] = image.Byte(addr::wave + static_cast<uint32_t>(r));
    rows.trans[r] = image.Byte(addr::trans + static_cast<uint32_t>(r));
  }
  return rows;
}

// Marks the rows played from `start`, jumps going to `target`; false when a program
// steps outside the rows held.
bool ReachWave(const WaveRows& rows, int start, const RowNumbers& target, RowMarks& kept) {
  return WalkWaveProgram(
             start, [&](int r) { return rows.wave[static_cast<size_t>(r)]; },
             [&](int r) { return target[static_cast<size_t>(r)]; }, [&](int r) { return r < rows.held; },
             [&](int r) { return kept[static_cast<size_t>(r)] != 0; },
             [&](int r) { kept[static_cast<size_t>(r)] = 1; }) != ProgramStop::kLeft;
}

// What each row holds and where its program goes on.
void DescribeWave(const WaveRows& rows, std::array<uint32_t, kTableRows>& token, RowNumbers& next) {
  for (int r = 0; r < rows.held; ++r) {
    const auto i = static_cast<size_t>(r);
    token[i] = rows.Jumps(r) ? uint32_t{kWaveJump} : Token({rows.wave[i], rows.trans[i]});
    const int after = NextWaveRow(r, rows.wave[i], rows.trans[i]);
    next[i] = after == kProgramEnds ? kStreamEnds : after < rows.held ? after : kStreamLeaves;
  }
}

// --- the pulse and filter tables ---------------------------------------------------------

// What column 2 of a row is to the programs that play it: a value, or a link.
enum class Role : uint8_t { kUnplayed, kValue, kLink, kBoth };

struct TwoColumnRows {
  std::array<uint8_t, kTableRows> c1{}, c2{};
  int held = 0;  // rows 1..held

  bool Holds(int r) const { return r >= 1 && r <= held; }
  bool HoldsStep(int p) const { return Holds(p) && Holds(SecondRow(p)); }
};

TwoColumnRows ReadTwoColumnRows(const MusicImage& image, uint32_t base, int held) {
  TwoColumnRows rows;
  rows.held = std::clamp(held, 0, static_cast<int>(kLastTableRow));
  for (int r = 1; r <= rows.held; ++r) {
    rows.c1[static_cast<size_t>(r)] = image.Byte(base + static_cast<uint32_t>(r));
    rows.c2[static_cast<size_t>(r)] = image.Byte(base + kPageSize + static_cast<uint32_t>(r));
  }
  return rows;
}

// Column 2 of every row as the links read it, before any is sent elsewhere.
RowNumbers Links(const TwoColumnRows& rows) {
  RowNumbers links{};
  std::copy(rows.c2.begin(), rows.c2.end(), links.begin());
  return links;
}

// The rows and steps the programs play, and whether they all stayed in the rows held.
struct Played {
  std::array<Role, kTableRows> roles{};
  RowMarks steps{};
  bool inside = true;
};

void Play(std::array<Role, kTableRows>& roles, int row, Role role) {
  Role& r = roles[static_cast<size_t>(row)];
  r = (r == Role::kUnplayed || r == role) ? role : Role::kBoth;
}

// Marks the rows of the program at `start`, steps linking through `links`; false when it
// steps outside the rows held.
bool ReachTwoColumn(const TwoColumnRows& rows, int start, const RowNumbers& links, Played& played) {
  if (!rows.Holds(start)) return false;
  Play(played.roles, start, Role::kValue);
  return WalkProgramSteps(
             start, [&](int row) { return links[static_cast<size_t>(row)]; },
             [&](int p) { return rows.HoldsStep(p); }, [&](int p) { return played.steps[static_cast<size_t>(p)] != 0; },
             [&](int p) {
               played.steps[static_cast<size_t>(p)] = 1;
               Play(played.roles, p, Role::kValue);
               Play(played.roles, SecondRow(p), Role::kLink);
             }) != ProgramStop::kLeft;
}

Played PlayPrograms(const TwoColumnRows& rows, const RowNumbers& links, std::span<const uint8_t> starts) {
  Played played;
  for (const uint8_t s : starts) {
    if (StartsNothing(s)) continue;
    if (!ReachTwoColumn(rows, s, links, played)) {
      played.inside = false;
      break;
    }
  }
  return played;
}

LeftAsIs WhyLeftAsIs(const Played& played) {
  if (!played.inside) return LeftAsIs::kReadsOutside;
  // A row whose column 2 is a value to one program and a link to another cannot move.
  for (const Role role : played.roles) {
    if (role == Role::kBoth) return LeftAsIs::kMixedRow;
  }
  return LeftAsIs::kNo;
}

// The played steps by what is played from each on: what a step holds and the step it
// links to.
RowNumbers SortSteps(const TwoColumnRows& rows, const RowMarks& steps) {
  std::array<uint32_t, kTableRows> token{};
  RowNumbers next{};
  for (int p = 1; HasSecondRow(p); ++p) {
    const auto i = static_cast<size_t>(p);
    token[i] = Token({rows.c1[i], rows.c2[i], rows.c1[static_cast<size_t>(SecondRow(p))]});
    const int link = LinkedStep(rows.c2[static_cast<size_t>(SecondRow(p))]);
    next[i] = link == kProgramEnds ? kStreamEnds : rows.HoldsStep(link) ? link : kStreamLeaves;
  }
  return SamePlay(steps, token, next);
}

// Every played link sent to the lowest step of the kind it links to.
RowNumbers MergeLinks(const TwoColumnRows& rows, const RowMarks& steps, const RowNumbers& stepKind) {
  const RowNumbers firstStep = LowestOfEach(steps, stepKind);
  RowNumbers links = Links(rows);
  for (int p = 1; HasSecondRow(p); ++p) {
    int& link = links[static_cast<size_t>(SecondRow(p))];
    if (steps[static_cast<size_t>(p)] == 0 || link == 0) continue;
    link = firstStep[static_cast<size_t>(stepKind[static_cast<size_t>(link)])];
  }
  return links;
}

// Every start sent to the lowest start of its kind: a start is its row's two values and
// what its first step plays.
RowNumbers MergeStarts(const TwoColumnRows& rows, std::span<const uint8_t> starts, const RowNumbers& stepKind) {
  RowNumbers sameStart{};
  for (int s = 0; s < kTableRows; ++s) sameStart[static_cast<size_t>(s)] = s;
  std::vector<uint8_t> sorted(starts.begin(), starts.end());
  std::sort(sorted.begin(), sorted.end());
  std::map<std::tuple<uint8_t, uint8_t, int>, int> startKinds;
  for (const uint8_t s : sorted) {
    if (StartsNothing(s)) continue;
    const std::tuple<uint8_t, uint8_t, int> key{rows.c1[s], rows.c2[s], stepKind[static_cast<size_t>(FirstStep(s))]};
    sameStart[s] = startKinds.try_emplace(key, s).first->second;
  }
  return sameStart;
}

// The rows the merged programs play, closed up from row 1, their links and starts moved along.
CrunchedTable KeepPlayed(const TwoColumnRows& rows, const RowNumbers& links, const RowNumbers& sameStart,
                         std::span<const uint8_t> starts) {
  std::vector<uint8_t> merged;
  for (const uint8_t s : starts) merged.push_back(static_cast<uint8_t>(sameStart[s]));
  const Played kept = PlayPrograms(rows, links, merged);
  CrunchedTable table;
  RowNumbers newRow{};
  for (int r = 1; r <= rows.held; ++r) {
    if (kept.roles[static_cast<size_t>(r)] == Role::kUnplayed) continue;
    table.column1.push_back(rows.c1[static_cast<size_t>(r)]);
    table.column2.push_back(rows.c2[static_cast<size_t>(r)]);
    newRow[static_cast<size_t>(r)] = static_cast<int>(table.column1.size());  // rows count from 1
  }
  for (int p = 1; HasSecondRow(p); ++p) {
    if (kept.steps[static_cast<size_t>(p)] == 0) continue;
    const int to = links[static_cast<size_t>(SecondRow(p))];
    table.column2[static_cast<size_t>(newRow[static_cast<size_t>(SecondRow(p))] - 1)] =
        static_cast<uint8_t>(to == 0 ? 0 : newRow[static_cast<size_t>(to)]);
  }
  for (size_t s = 0; s < table.start.size(); ++s) table.start[s] = static_cast<uint8_t>(s);
  for (const uint8_t s : starts) {
    if (!StartsNothing(s)) table.start[s] = static_cast<uint8_t>(newRow[static_cast<size_t>(sameStart[s])]);
  }
  return table;
}

}  // namespace

CrunchedTable CrunchWaveTable(const MusicImage& image, int held, std::span<const uint8_t> starts) {
  const WaveRows rows = ReadWaveRows(image, held);
  RowNumbers target{};
  for (int r = 0; r < kTableRows; ++r) target[static_cast<size_t>(r)] = rows.trans[static_cast<size_t>(r)];

  RowMarks played{};
  for (const uint8_t s : starts) {
    if (!ReachWave(rows, s, target, played)) return Unchanged(image, addr::wave, rows.held, LeftAsIs::kReadsOutside);
  }

  // Every played row by what is played from it; the lowest row of each kind stands for all.
  std::array<uint32_t, kTableRows> token{};
  RowNumbers next{};
  DescribeWave(rows, token, next);
  const RowNumbers kind = SamePlay(played, token, next);
  const RowNumbers first = LowestOfEach(played, kind);
  auto same = [&](int r) { return first[static_cast<size_t>(kind[static_cast<size_t>(r)])]; };
  for (int r = 0; r < rows.held; ++r) {
    if (played[static_cast<size_t>(r)] != 0 && rows.Jumps(r)) target[static_cast<size_t>(r)] = same(target[static_cast<size_t>(r)]);
  }
  RowMarks kept{};
  for (const uint8_t s : starts) ReachWave(rows, same(s), target, kept);

  CrunchedTable table;
  RowNumbers newRow{};
  for (int r = 0; r < rows.held; ++r) {
    if (kept[static_cast<size_t>(r)] == 0) continue;
    newRow[static_cast<size_t>(r)] = static_cast<int>(table.column1.size());
    table.column1.push_back(rows.wave[static_cast<size_t>(r)]);
    table.column2.push_back(rows.trans[static_cast<size_t>(r)]);
  }
  for (int r = 0; r < rows.held; ++r) {
    if (kept[static_cast<size_t>(r)] != 0 && rows.Jumps(r)) {
      table.column2[static_cast<size_t>(newRow[static_cast<size_t>(r)])] =
          static_cast<uint8_t>(newRow[static_cast<size_t>(target[static_cast<size_t>(r)])]);
    }
  }
  for (const uint8_t s : starts) table.start[s] = static_cast<uint8_t>(newRow[static_cast<size_t>(same(s))]);
  return table;
}

CrunchedTable CrunchTwoColumnTable(const MusicImage& image, uint32_t base, int held,
                                   std::span<const uint8_t> starts) {
  const TwoColumnRows rows = ReadTwoColumnRows(image, base, held);
  const Played played = PlayPrograms(rows, Links(rows), starts);
  const LeftAsIs why = WhyLeftAsIs(played);
  if (why != LeftAsIs::kNo) return Unchanged(image, base + 1, rows.held, why);
  const RowNumbers stepKind = SortSteps(rows, played.steps);
  return KeepPlayed(rows, MergeLinks(rows, played.steps, stepKind), MergeStarts(rows, starts, stepKind), starts);
}

}  // namespace zspack
