// The Commodore disk image formats zspack reads (D64 of 35, 40 and 42 tracks, D71, D81,
// each with or without its error bytes), told apart by size alone: their tracks, the
// sectors of each track and where their directory and block maps lie.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>

namespace zspack {

inline constexpr size_t kSectorBytes = 256;

// A track and a sector as a link names them; track numbers start at 1, sectors at 0.
struct DiskPlace {
  uint8_t track = 0;
  uint8_t sector = 0;
};

enum class DriveKind { k1541, k1571, k1581 };

struct DiskFormat {
  DriveKind drive;
  int tracks;
  size_t plainSize;        // the sectors alone
  size_t sizeWithErrors;   // one error byte per sector after them
};

inline constexpr std::array<DiskFormat, 5> kDiskFormats = {{
    {.drive = DriveKind::k1541, .tracks = 35, .plainSize = 174848, .sizeWithErrors = 175531},
    {.drive = DriveKind::k1541, .tracks = 40, .plainSize = 196608, .sizeWithErrors = 197376},
    {.drive = DriveKind::k1541, .tracks = 42, .plainSize = 205312, .sizeWithErrors = 206114},
    {.drive = DriveKind::k1571, .tracks = 70, .plainSize = 349696, .sizeWithErrors = 351062},
    {.drive = DriveKind::k1581, .tracks = 80, .plainSize = 819200, .sizeWithErrors = 822400},
}};

// A 1541 has 35 tracks; its 40- and 42-track images add tracks the drive cannot reach.
inline constexpr int k1541Tracks = 35;
inline constexpr int kLongest1541Tracks = 42;

// Sectors per track: a 1581 has 40 on every track; the 1541 zones give 21, 19, 18 and
// 17, and a 1571's second side repeats the first side's zones.
constexpr int SectorsOnTrack(DriveKind drive, int track) {
  constexpr int k1581Sectors = 40;
  constexpr int kZoneEnds[] = {17, 24, 30};
  constexpr int kZoneSectors[] = {21, 19, 18, 17};
  if (drive == DriveKind::k1581) return k1581Sectors;
  const int side = drive == DriveKind::k1571 && track > k1541Tracks ? track - k1541Tracks : track;
  int zone = 0;
  while (zone < static_cast<int>(std::size(kZoneEnds)) && side > kZoneEnds[zone]) ++zone;
  return kZoneSectors[zone];
}

constexpr size_t SectorCount(const DiskFormat& format) {
  size_t count = 0;
  for (int t = 1; t <= format.tracks; ++t) count += static_cast<size_t>(SectorsOnTrack(format.drive, t));
  return count;
}

// The sizes of the table are what the tracks' sectors add up to.
consteval bool SizesFitTheTracks() {
  for (const DiskFormat& format : kDiskFormats) {
    const size_t sectors = SectorCount(format);
    if (format.plainSize != sectors * kSectorBytes || format.sizeWithErrors != format.plainSize + sectors) return false;
  }
  return true;
}
static_assert(SizesFitTheTracks(), "an image size of kDiskFormats does not fit its tracks");

// No image is larger: a reader never needs more than this many bytes of a file.
inline constexpr size_t kLargestDiskImage = kDiskFormats.back().sizeWithErrors;

// The format of an image of `size` bytes, none for any other size.
constexpr std::optional<DiskFormat> DiskFormatOfSize(size_t size) {
  for (const DiskFormat& format : kDiskFormats) {
    if (size == format.plainSize || size == format.sizeWithErrors) return format;
  }
  return std::nullopt;
}

// The directory track: the header and block map, then the directory chain, which starts
// at a fixed sector (the drive does not follow the header's link to it). A 1571 keeps the
// block map of its second side at 53/0; a 1581 its two block-map sectors at 40/1 and 40/2.
inline constexpr size_t kMostSystemSectors = 3;
struct DirectoryLayout {
  DiskPlace chainStart;
  std::array<DiskPlace, kMostSystemSectors> systemSectors;  // header and block maps, which no chain links
  size_t systemCount;
};

inline constexpr uint8_t k1541DirectoryTrack = 18;
inline constexpr uint8_t k1571SecondBamTrack = k1541DirectoryTrack + k1541Tracks;
inline constexpr uint8_t k1581DirectoryTrack = 40;
inline constexpr uint8_t k1581ChainStartSector = 3;

inline constexpr DiskPlace k1541Header = {k1541DirectoryTrack, 0};
// By DriveKind, in its order.
inline constexpr std::array<DirectoryLayout, 3> kDirectoryLayouts = {{
    {{k1541DirectoryTrack, 1}, {{k1541Header}}, 1},
    {{k1541DirectoryTrack, 1}, {{k1541Header, {k1571SecondBamTrack, 0}}}, 2},
    {{k1581DirectoryTrack, k1581ChainStartSector},
     {{{k1581DirectoryTrack, 0}, {k1581DirectoryTrack, 1}, {k1581DirectoryTrack, 2}}}, kMostSystemSectors},
}};
static_assert(static_cast<size_t>(DriveKind::k1581) + 1 == kDirectoryLayouts.size());

constexpr const DirectoryLayout& DirectoryLayoutOf(DriveKind drive) {
  return kDirectoryLayouts[static_cast<size_t>(drive)];
}

}  // namespace zspack
