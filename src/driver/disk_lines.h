// The console lines about a program file read from a disk image or a PC64 file: the one
// that names the file taken, and the list of an image's program files when the name
// typed picks none.
#pragma once

#include <string>
#include <vector>

#include "disk/read_disk_file.h"
#include "driver/read_music_file.h"

namespace zspack {

// "Program file "name" on the disk image, N blocks." and its line end.
std::string DescribeTakenFile(InputOrigin origin, const DiskEntry& entry);

// One such line per program file, or a line saying there is none.
std::string ListProgramFiles(const std::vector<DiskEntry>& programs);

}  // namespace zspack
