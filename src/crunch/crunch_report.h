// The console lines of the crunch stage: the music data's bytes before and after, one
// line per part that changed, counted from the two packs' layouts, and why a part was
// left as it is.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/written_layout.h"
#include "crunch/crunch_music.h"

namespace zspack {

// The parts the report counts, in the order it names them.
enum class CrunchedPart : uint8_t {
  kInstruments, kSectors, kWholeSectors, kGlides, kTracks, kWaveRows, kPulseRows, kFilterRows,
};
inline constexpr size_t kCrunchedParts = static_cast<size_t>(CrunchedPart::kFilterRows) + 1;
inline constexpr std::array<std::string_view, kCrunchedParts> kCrunchedPartNames = {
    "instruments", "sectors", "sectors written whole", "glides", "tracks", "wave rows", "pulse rows", "filter rows"};

// One pack as the report compares it: what its data file holds, and its bytes.
struct PackedData {
  const WrittenLayout& layout;
  int bytes;
};

void AppendCrunchReport(std::string& console, const CrunchReport& crunched, const PackedData& before,
                        const PackedData& after);

// The line that says the crunched music did not play as the plain one: a fault of
// zspack's own, so the plain pack is written.
void AppendCrunchRefused(std::string& console);

}  // namespace zspack
