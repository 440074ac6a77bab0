// The disk image reader's libFuzzer target. Invariant: for any image, ReadDiskFile ends,
// reads nothing outside the image (the sanitizers watch), and gives a program file only
// when found, of as many bytes as its blocks can hold (1 to 254 in the last), from no more
// blocks than the image has sectors; every name it shows is at most 16 printable ASCII
// characters, and a file read without a name is the image's one program file.
//
// An input is a format byte (the format, and bit 3: with error bytes), a name length
// (255: no name) and that many bytes of the name typed, then sectors of 258 bytes each:
// track, sector and the sector's 256 bytes; the rest of the image is zero.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "disk/disk_format.h"
#include "disk/read_disk_file.h"

namespace {

using namespace zspack;

constexpr uint8_t kWithErrors = 8;
constexpr uint8_t kNoName = 255;
constexpr size_t kPlacedSector = kSectorBytes + 2;

bool Shown(const DiskEntry& entry) {
  if (entry.name.size() > 16) return false;
  for (const char c : entry.name) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// The image the input describes; sectors the format lacks are dropped.
std::vector<uint8_t> BuildImage(const DiskFormat& format, bool errors, std::span<const uint8_t> sectors) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> input(data, size);
  if (input.size() < 2) return 0;
  const DiskFormat& format = kDiskFormats[input[0] % kDiskFormats.size()];
  const bool errors = (input[0] & kWithErrors) != 0;
  std::optional<std::string_view> name;
  size_t at = 2;
  if (input[1] != kNoName) {
    const size_t length = std::min<size_t>(input[1], input.size() - at);
    name = std::string_view(reinterpret_cast<const char*>(input.data() + at), length);
    at += length;
  }
  const std::vector<uint8_t> image = BuildImage(format, errors, input.subspan(at));
  const DiskFile file = ReadDiskFile(image, name);

  bool holds = true;
  if (file.status == DiskStatus::kFound) {
    const size_t blocks = file.taken.blocks;
    holds = blocks >= 1 && blocks <= SectorCount(format) && file.bytes.size() <= blocks * (kSectorBytes - 2) &&
            file.bytes.size() > (blocks - 1) * (kSectorBytes - 2) && Shown(file.taken) &&
            (name || file.programs.size() == 1);
  } else {
    holds = file.bytes.empty();
  }
  for (const DiskEntry& entry : file.programs) holds = holds && Shown(entry);
  if (!holds) std::abort();
  return 0;
}
