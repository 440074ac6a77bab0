// WrittenLayout: what the data file of one pack holds, worked out once from the image, the
// exploration and the selected song: the song records, the track each voice names and the
// tracks written, each sector's label and where its bytes stand, and each table's rows.
// The data file is rendered from it, its bytes are summed from it, the resolved tables are
// read through it and the crunch report counts from it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "common/music_format.h"
#include "common/music_image.h"
#include "common/music_layout.h"

namespace zspack {

struct Exploration;

// Length of the track at `start`: through its first $F0..$F3/$FF, or its $FE and the
// argument after it; 1 when the 256 entries hold no such byte. 257 reads one entry past.
inline int TrackLength(const MusicImage& image, uint32_t start) {
  // A loop's argument is written with it.
  constexpr WalkRule kWrittenTrack{WalkEnd::kTrackEnd, false};
  const WalkResult walk = WalkEntries(image, start, kWrittenTrack, [](int, uint8_t) {});
  if (!walk.ended) return 1;
  return ClassifyTrackEntry(walk.last).kind == TrackEntry::kLoop ? walk.length + 1 : walk.length;
}

// Length of a sector through its $FF, two for each $F6..$FA command; at most 256: a
// sector without $FF is written whole, and a command in its last entry does not stretch
// it past its 256 entries.
inline int SectorLength(const MusicImage& image, int sector) {
  constexpr WalkRule kWrittenSector{WalkEnd::kSectorEnd, true};
  return WalkEntries(image, SectorAddress(sector), kWrittenSector, [](int, uint8_t) {}).length;
}

// The highest index whose mark is set, 0 when none is.
inline int HighestMarked(std::span<const uint8_t> map) {
  int i = static_cast<int>(map.size()) - 1;
  while (i > 0 && map[static_cast<size_t>(i)] == 0) --i;
  return std::max(i, 0);
}

// For each track, the track whose label tunedats names in its place: itself, or an
// earlier track of the same bytes that crunching writes once for both.
using TrackLabels = std::array<uint8_t, kTrackCount>;
consteval TrackLabels OwnTrackLabels() {
  TrackLabels own{};
  for (size_t t = 0; t < own.size(); ++t) own[t] = static_cast<uint8_t>(t);
  return own;
}
inline constexpr TrackLabels kOwnTrackLabels = OwnTrackLabels();

// Where each sector's bytes are written: under its own label (host is the sector itself),
// or, when crunching found it to be the tail of another sector, as that sector's bytes
// from `offset` on, with its label there.
struct SectorPlace {
  uint8_t host;
  uint8_t offset;

  bool operator==(const SectorPlace&) const = default;
};
using SectorPlaces = std::array<SectorPlace, kSectorCount>;
consteval SectorPlaces OwnSectorPlaces() {
  SectorPlaces own{};
  for (size_t n = 0; n < own.size(); ++n) own[n] = {static_cast<uint8_t>(n), 0};
  return own;
}
inline constexpr SectorPlaces kOwnSectorPlaces = OwnSectorPlaces();

struct WrittenSector {
  bool labelled = false;  // in use: its label stands in its own bytes or in its host's
  SectorPlace place{};
  int16_t length = 0;     // its entries, as SectorLength counts them
};

struct WrittenLayout {
  std::optional<int16_t> selected;        // arpspds holds this song's value, or all four
  std::array<bool, kSongCount> songs{};   // a tunedats record and three tracks per song packed
  TrackLabels trackLabels = kOwnTrackLabels;
  // The entries of every track a packed voice names, by track number; 0 for the others.
  std::array<int16_t, kTrackCount> trackLengths{};
  std::array<WrittenSector, kSectorCount> sectors{};
  int listedSectors = 0;  // labels in each of the address lists Asecsl and Asecsh
  // Rows as the tables are written: glides and instrument slots from 0, wave rows 0 up to
  // the count, pulse and filter rows 1 up to it; a table of no rows still holds one value.
  int glideRows = 0, instrumentRows = 0, waveRows = 0, pulseRows = 0, filterRows = 0;

  // The track whose label voice `voice` of song `song` names in tunedats.
  int NamedTrack(int song, int voice) const {
    const int own = kVoiceCount * song + voice;
    return trackLabels[static_cast<size_t>(own)];
  }
  // A track is written, under its own label, when a voice of a packed song names it.
  bool Writes(int track) const {
    const auto t = static_cast<size_t>(track);
    return songs[t / kVoiceCount] && trackLabels[t] == track;
  }
  int TrackLengthOf(int track) const { return trackLengths[ClampTo(track, kTrackCount)]; }
  // A sector in use whose bytes stand under its own label, with the labels of its tails.
  bool IsHost(int sector) const {
    const WrittenSector& s = sectors[static_cast<size_t>(sector)];
    return s.labelled && s.place.host == sector;
  }

  bool operator==(const WrittenLayout&) const = default;
};

WrittenLayout LayOutDataFile(const MusicImage& image, const Exploration& found, std::optional<int16_t> selected);

}  // namespace zspack
