/*
 * Builds one pack's feature set: it copies the entry features and adds glides, pulse and filters
 * where the exploration found them. It scans each instrument slot for vibrato and for hard restart
 * kinds, then reads the multi-speed value and the single song speed from the arpspds byte and the
 * song records.
 */
#include "features/derive_features.h"

#include <algorithm>
#include <iterator>

namespace zspack {

namespace {

bool AnyMark(const RowMarks& map) {
  return std::any_of(map.begin(), map.end(), [](uint8_t m) { return m != 0; });
}

// An instrument's hard restart byte 0..3 picks the player's restart variant.
constexpr Feature kHardRestarts[] = {Feature::kHr0, Feature::kHr1, Feature::kHr2, Feature::kHr3};
constexpr uint16_t kHardRestartKinds = std::size(kHardRestarts);

// Bits 4..7 of the first arpspds byte: how often the player runs per frame.
constexpr unsigned kMultiSpeedShift = 4;

constexpr int kSongs[] = {0, 1, 2, 3};
static_assert(std::size(kSongs) == kSongCount);

}  // namespace

FeatureState DeriveFeatures(const MusicImage& image, const Exploration& found,
                            std::optional<int16_t> selected) {
  FeatureState f;
  f.flags = found.entryFeatures.flags;
  if (found.counts.GlideCount > 0) f.Set(Feature::kGlides);
  if (AnyMark(found.maps.PulseMap)) f.Set(Feature::kPulse);
  if (AnyMark(found.maps.FilterMap)) f.Set(Feature::kFilters);

  const int slots = std::clamp(found.counts.InstrumentSlots(), 0, kInstrumentCount);
  for (uint32_t slot = 0; slot < static_cast<uint32_t>(slots); ++slot) {
    if (image.At(addr::v3tb + slot) != 0) f.Set(Feature::kVibrato);
    const uint16_t hr = image.At(addr::hrtb + slot);
    // Only hard restart bytes 0..3 select a feature; a larger byte adds none.
    if (hr < kHardRestartKinds) f.Set(kHardRestarts[hr]);
  }

  const unsigned multiSpeed = image.Byte(addr::arpspds) >> kMultiSpeedShift;
  // A first arpspds byte of $31 gives MultiSpeed 3; a zero high nibble leaves MultiSpeed as
  // FeatureState starts it.
  if (multiSpeed != 0) f.MultiSpeed = static_cast<int16_t>(multiSpeed);

  // Without speed changes, one speed can serve the whole pack. For a selected song it is that
  // song's speed plus 1. For all songs it is set only when all four agree: speeds 5,5,5,5 give 6,
  // while 5,5,6,5 leave SingleSpeed as it starts.
  if (!f.Has(Feature::kSpeedChange)) {
    auto speed = [&](int s) { return image.At(SongRecordAddress(s) + kSongSpeedOffset); };
    if (selected) {
      f.SingleSpeed = static_cast<int16_t>(speed(*selected) + 1);
    } else if (std::all_of(std::begin(kSongs), std::end(kSongs), [&](int s) { return speed(s) == speed(0); })) {
      f.SingleSpeed = static_cast<int16_t>(speed(0) + 1);
    }
  }
  f.SelectedSong = selected;
  return f;
}

}  // namespace zspack
