// CrunchMusic: the explored music in fewer bytes for the same player, by renumbering and
// merging only: what the packed songs do not reach goes, identical instruments, glides,
// sectors, tracks and table programs are written once, and numbers close up from 0. It
// changes nothing it cannot follow (a track or sector without its end, a program that
// reads rows the data file does not hold).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/music_image.h"
#include "common/pack_state.h"
#include "common/written_layout.h"
#include "crunch/table_programs.h"

namespace zspack {

// The three program tables, each crunched on its own.
enum class ProgramTable : uint8_t { kWave, kPulse, kFilter };
inline constexpr size_t kProgramTables = 3;
inline constexpr std::array<std::string_view, kProgramTables> kProgramTableNames = {"wave", "pulse", "filter"};

// What crunching left alone; what it changed, the two packs' layouts tell.
struct CrunchReport {
  bool unfollowable = false;  // a played track or sector has no end: nothing was changed
  std::array<LeftAsIs, kProgramTables> leftAsIs{};
};

// Crunches the explored music in place; `plain` is its layout before, which says what the
// packed songs are and how many rows each table holds.
CrunchReport CrunchMusic(MusicImage& image, Exploration& found, const WrittenLayout& plain);

}  // namespace zspack
