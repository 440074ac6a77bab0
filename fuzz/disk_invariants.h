// The disk image reader's fuzz invariant, shared by the fuzz_disk target and the replay of
// its seed corpus in the tests. Invariant: for any image, ReadDiskFile ends, reads nothing
// outside the image (the sanitizers watch), and gives a program file only when found, of
// as many bytes as its blocks can hold (1 to 254 in the last), from no more blocks than
// the image has sectors; every name it shows is at most 16 printable ASCII characters, and
// a file read without a name is the image's one program file.
//
// An input is a format byte (the format, and bit 3: with error bytes), a name length
// (255: no name) and that many bytes of the name typed, then sectors of 258 bytes each:
// track, sector and the sector's 256 bytes; the rest of the image is zero.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "disk/disk_format.h"
#include "disk/read_disk_file.h"

namespace zspack::fuzzing {

namespace disk_detail {

constexpr uint8_t kWithErrors = 8;
constexpr uint8_t kNoName = 255;
constexpr size_t kPlacedSector = kSectorBytes + 2;
constexpr size_t kLongestShownName = 16;

inline bool Shown(const DiskEntry& entry) {
  if (entry.name.size() > kLongestShownName) return false;
  return std::all_of(entry.name.begin(), entry.name.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// The image the input describes; sectors the format lacks are dropped.
inline std::vector<uint8_t> BuildImage(const DiskFormat& format, bool errors, std::span<const uint8_t> sectors) {
  std::vector<uint8_t> image(errors ? format.sizeWithErrors : format.plainSize);
  for (; sectors.size() >= kPlacedSector; sectors = sectors.subspan(kPlacedSector)) {
    const int track = sectors[0];
    if (track < 1 || track > format.tracks || sectors[1] >= SectorsOnTrack(format.drive, track)) continue;
    size_t index = sectors[1];
    for (int t = 1; t < track; ++t) index += static_cast<size_t>(SectorsOnTrack(format.drive, t));
    std::copy_n(sectors.begin() + 2, kSectorBytes, image.begin() + static_cast<std::ptrdiff_t>(index * kSectorBytes));
  }
  return image;
}

}  // namespace disk_detail

// Reads the image an input describes and returns the first broken invariant, empty when
// all hold.
inline std::string CheckDiskInvariants(std::span<const uint8_t> input) {
  using namespace disk_detail;
  if (input.size() < 2) return "";
  const DiskFormat& format = kDiskFormats[input[0] % kDiskFormats.size()];
  const bool errors = (input[0] & kWithErrors) != 0;
  std::optional<std::string_view> name;
  size_t at = 2;
  if (input[1] != kNoName) {
    const size_t length = std::min<size_t>(input[1], input.size() - at);
    name = std::string_view(reinterpret_cast<const char*>(input.data() + at), length);
    at += length;
  }
  const DiskFile file = ReadDiskFile(BuildImage(format, errors, input.subspan(at)), name);
  for (const DiskEntry& entry : file.programs) {
    if (!Shown(entry)) return "a program file's name is not shown as typeable text";
  }
  if (file.status != DiskStatus::kFound) return file.bytes.empty() ? "" : "a file not found still has bytes";
  const size_t blocks = file.taken.blocks;
  constexpr size_t kBlockData = kSectorBytes - 2;
  if (blocks < 1 || blocks > SectorCount(format)) return "the file's blocks are more than the image holds, or none";
  if (file.bytes.size() > blocks * kBlockData || file.bytes.size() <= (blocks - 1) * kBlockData) {
    return "the file's bytes do not fit its blocks";
  }
  if (!Shown(file.taken)) return "the file's name is not shown as typeable text";
  if (!name && file.programs.size() != 1) return "a file read without a name is not the image's one program file";
  return "";
}

}  // namespace zspack::fuzzing
