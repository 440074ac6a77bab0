// What every pack must satisfy, whatever bytes it was given: checked by the two fuzz
// targets on each generated input (fuzz_pack the plain pack's invariants, fuzz_crunch the
// crunch's) and by the corpus replay test, both kinds, on every file in fuzz/corpus/.
// An input is five switch bytes followed by a whole tracker file (fuzz_input.h).
//
// Plain invariants: packing never crashes, never reads or writes outside its buffers, and
// leaves a consistent pack: a malformed file produces no text; otherwise the usage maps,
// counts and renumbered image agree (state_checks.h), the console report and both
// generated files hold only their allowed characters and line ends, the data file's lines,
// values and labels are well formed (text_checks.h); and the same input packed a second
// time, on a scribbled-over state, gives the same bytes and the same state.
//
// Crunch invariants: packed with --crunch on a scribbled-over state, the input depacks as
// it does plainly and leaves a pack that holds the plain invariants' state and text checks
// too, whose data file plays the same music as the plain one (the pack's own comparison of
// the two views finds no difference, and the check's own finds none either) in no more
// bytes, whose byte counts are the values written, whose console is the plain report and
// the crunch stage's lines without the refusal, and whose texts are the plain ones when
// nothing was crunched (crunch_checks.h).
//
// Header-only on purpose: the libFuzzer build and the test build compile it with their
// own flags, and neither links the other's support code.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "common/pack_state.h"
#include "pack/pack_tune.h"
#include "crunch_checks.h"
#include "fuzz_input.h"
#include "state_checks.h"
#include "text_checks.h"

namespace zspack::fuzzing {

namespace detail {

// Two states and two results kept per check for the whole process, so that an input costs
// no allocation beyond what the pack itself makes. Each state is set to a fixed content
// first, so a result never depends on an earlier input: the first as a fresh state is,
// the second scribbled over.
struct Scratch {
  PackState first;
  PackState second;
  PackedTune firstOut;
  PackedTune secondOut;
};

inline void ResetStates(Scratch& scratch) {
  MakeFresh(scratch.first);
  Scribble(scratch.second);
}

// The first broken state or text check of one pack.
inline std::string CheckOnePack(const PackState& state, const PackedTune& out) {
  std::string problem = CheckState(state);
  if (problem.empty()) problem = CheckConsole(out.console);
  if (problem.empty()) problem = CheckCharacters("the_defines.a", out.defines);
  if (problem.empty()) problem = CheckDataFile(out.data, state);
  return problem;
}

inline bool HoldsNoText(const PackedTune& out) {
  return out.console.empty() && out.defines.empty() && out.data.empty();
}

}  // namespace detail

// Packs one checker input twice and returns the first broken plain invariant, empty when
// all hold; `depack`, when given, receives how the depacking ended.
inline std::string CheckPlainInvariants(std::span<const uint8_t> input, DepackStatus* depack = nullptr) {
  static thread_local const std::unique_ptr<detail::Scratch> scratch = std::make_unique<detail::Scratch>();
  detail::Scratch& s = *scratch;
  detail::ResetStates(s);
  const FuzzCase c = DecodeFuzzInput(input);
  PackTune(c.file, c.options, s.first, s.firstOut);
  PackTune(c.file, c.options, s.second, s.secondOut);
  if (depack != nullptr) *depack = s.firstOut.depack;
  const PackedTune& out = s.firstOut;
  const PackedTune& again = s.secondOut;
  if (again.depack != out.depack || again.console != out.console || again.defines != out.defines ||
      again.data != out.data) {
    return "packing the same input twice gave different results";
  }
  if (out.depack != DepackStatus::kDone) return detail::HoldsNoText(out) ? "" : "a malformed file produced text";
  if (!detail::SameState(s.first, s.second)) return "packing the same input twice left different state";
  return detail::CheckOnePack(s.first, out);
}

// Packs one checker input plainly and with --crunch and returns the first broken crunch
// invariant, empty when all hold; `depack` as above, `viewAgain` as CheckCrunched takes it.
inline std::string CheckCrunchInvariants(std::span<const uint8_t> input, DepackStatus* depack = nullptr,
                                         bool viewAgain = true) {
  static thread_local const std::unique_ptr<detail::Scratch> scratch = std::make_unique<detail::Scratch>();
  detail::Scratch& s = *scratch;
  detail::ResetStates(s);
  const FuzzCase c = DecodeFuzzInput(input);
  PackTune(c.file, c.options, s.first, s.firstOut);
  PackTune(c.file, CrunchOptions(c.options), s.second, s.secondOut);
  if (depack != nullptr) *depack = s.firstOut.depack;
  const PackedTune& plainOut = s.firstOut;
  const PackedTune& crunchedOut = s.secondOut;
  if (crunchedOut.depack != plainOut.depack) return "crunching changed how the file depacked";
  if (plainOut.depack != DepackStatus::kDone) {
    return detail::HoldsNoText(plainOut) && detail::HoldsNoText(crunchedOut) ? "" : "a malformed file produced text";
  }
  std::string problem = detail::CheckOnePack(s.second, crunchedOut);
  if (problem.empty()) problem = detail::CheckCrunched(s.first, plainOut, s.second, crunchedOut, viewAgain);
  return problem;
}

// Both kinds, as the corpus replay checks every file.
inline std::string CheckPackInvariants(std::span<const uint8_t> input, DepackStatus* depack = nullptr) {
  std::string problem = CheckPlainInvariants(input, depack);
  return problem.empty() ? CheckCrunchInvariants(input) : problem;
}

}  // namespace zspack::fuzzing
