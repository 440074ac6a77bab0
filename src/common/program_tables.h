// How the wave, pulse and filter programs step: what a wave row does, how a pulse or filter
// program runs from its start row through steps linked in column 2, which start rows start
// nothing, and where a walk over a program stops. The exploration, the crunch and the music
// view all step through the program tables with these, so they cannot disagree on a rule.
#pragma once

#include <cstdint>

#include "common/music_layout.h"

namespace zspack {

// Where a program goes on after a row or step when it goes on nowhere.
inline constexpr int kProgramEnds = -1;

// --- the wavetable -----------------------------------------------------------------------

// What a row does, by its wave byte: below kWaveJump it plays and the next row follows;
// kWaveJump jumps to the row in its trans byte; above, it plays and ends the program.
inline constexpr uint8_t kWaveJump = 0x90;
enum class WaveRow : uint8_t { kPlays, kJumps, kEnds };

constexpr WaveRow ClassifyWaveRow(uint8_t wave) {
  if (wave < kWaveJump) return WaveRow::kPlays;
  return wave == kWaveJump ? WaveRow::kJumps : WaveRow::kEnds;
}

// The row played after `row`: `jumpTarget` for a jump row (its trans byte, or where a
// crunch moved it), kProgramEnds after an end row; after row 255 comes kTableRows, which
// no table holds.
constexpr int NextWaveRow(int row, uint8_t wave, int jumpTarget) {
  switch (ClassifyWaveRow(wave)) {
    case WaveRow::kPlays: return row + 1;
    case WaveRow::kJumps: return jumpTarget;
    case WaveRow::kEnds: break;
  }
  return kProgramEnds;
}

// --- the pulse and filter tables ---------------------------------------------------------

// A start of row 0 or of the last row starts no program; only the start's low byte counts.
inline constexpr unsigned kLastTableRow = kTableRows - 1;
constexpr bool StartsNothing(unsigned start) {
  const unsigned row = start & (kTableRows - 1);
  return row == 0 || row == kLastTableRow;
}

// A program plays its start row, then steps of two rows, the first of them right after
// the start row; column 2 of a step's second row links to the next step, 0 ending it.
constexpr int FirstStep(int start) { return start + 1; }
constexpr int SecondRow(int step) { return step + 1; }
constexpr bool HasSecondRow(int step) { return SecondRow(step) < kTableRows; }
constexpr int LinkedStep(uint8_t link) { return link == 0 ? kProgramEnds : link; }

// --- where a walk stops ------------------------------------------------------------------

enum class ProgramStop : uint8_t {
  kEnded,  // at an end row or a link of 0
  kMet,    // at a row or step the caller walked before
  kLeft,   // at a row or step the table, as the caller holds it, does not have
};

namespace detail {
// The one stepper of the program tables. From `first`, visits each position (row or step)
// until the program ends, reaches a position that `walked` says was walked before (unless
// it is the first and `walkFirst`), or one that `holds` says is not there.
template <typename Holds, typename Walked, typename Visit, typename Next>
ProgramStop StepProgram(int first, bool walkFirst, Holds holds, Walked walked, Visit visit, Next next) {
  for (int p = first;; walkFirst = false) {
    if (!holds(p)) return ProgramStop::kLeft;
    if (!walkFirst && walked(p)) return ProgramStop::kMet;
    visit(p);
    p = next(p);
    if (p == kProgramEnds) return ProgramStop::kEnded;
  }
}
}  // namespace detail

// Walks the wave program at `start` row by row: wave(row) gives a row's wave byte and
// target(row) where a jump row goes on. A row walked before stops the walk, the start row
// too, since from there the program plays what was walked.
template <typename Wave, typename Target, typename Holds, typename Walked, typename Visit>
ProgramStop WalkWaveProgram(int start, Wave wave, Target target, Holds holds, Walked walked, Visit visit) {
  return detail::StepProgram(start, false, holds, walked, visit,
                             [&](int row) { return NextWaveRow(row, wave(row), target(row)); });
}

// Walks the steps of the pulse or filter program at `start` (the caller plays the start
// row): column2(row) gives a row's column 2. The first step is always walked, since the
// start row decides whether the program is new; a later step walked before stops the walk.
// A step at the last row has no second row to link from, so the program ends there.
template <typename Column2, typename Holds, typename Walked, typename Visit>
ProgramStop WalkProgramSteps(int start, Column2 column2, Holds holds, Walked walked, Visit visit) {
  return detail::StepProgram(FirstStep(start), true, holds, walked, visit, [&](int step) {
    return HasSecondRow(step) ? LinkedStep(static_cast<uint8_t>(column2(SecondRow(step)))) : kProgramEnds;
  });
}

}  // namespace zspack
