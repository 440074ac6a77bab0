// ReadDiskFile: takes the whole bytes of a disk image and a name as typed (or none: the
// image's one program file) and gives the program file's bytes, or why there are none, as
// a value. Every chain it follows is bounded by the image's sector count and a map of the
// sectors already visited, and it reads only the bytes it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "disk/disk_format.h"

namespace zspack {

enum class DiskStatus {
  kFound,
  kNoSuchFile,          // no closed program file of that name, or not exactly one without a name
  kDirectoryLoops,      // the directory chain comes back to a sector it has passed
  kFileLoops,           // the file's chain comes back to a sector it has passed
  kLinkOutsideImage,    // a link to a track or sector the format does not have
  kLinkBeyondTrack35,   // a link to tracks 36 to 42 in a 35-track image
  kEmptyFile,           // the entry names no first sector
  kLastSectorEmpty,     // the last sector's byte count is 0 or 1
  kRunsIntoDirectory,   // the file's chain reaches the directory, the header or a block map
};

// A file as the console names it: its name as typeable text and its size in blocks.
struct DiskEntry {
  std::string name;
  size_t blocks = 0;
};

struct DiskFile {
  DiskStatus status = DiskStatus::kFound;
  std::vector<uint8_t> bytes;       // the program file, load address first, when found
  DiskEntry taken;                  // blocks: the sectors its chain holds
  std::vector<DiskEntry> programs;  // every closed program file, in directory order;
                                    // blocks: as the directory gives them
};

// `image` must be of one of the sizes of kDiskFormats.
DiskFile ReadDiskFile(std::span<const uint8_t> image, std::optional<std::string_view> typedName);

}  // namespace zspack
