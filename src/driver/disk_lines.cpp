/*
 * Builds the console line that names a program file and its block count, and reuses that same line
 * for every entry when an image's files are listed.
 */
#include "driver/disk_lines.h"

#include "common/text.h"

namespace zspack {

std::string DescribeTakenFile(InputOrigin origin, const DiskEntry& entry) {
  std::string line = "Program file \"" + entry.name + "\" ";
  line += origin == InputOrigin::kPc64File ? "in the PC64 file, " : "on the disk image, ";
  AppendNumber(line, static_cast<long>(entry.blocks));
  // One block takes the singular: 1 gives "1 block.", while 0 and 2 give "blocks.".
  line += entry.blocks == 1 ? " block.\n" : " blocks.\n";
  return line;
}

std::string ListProgramFiles(const std::vector<DiskEntry>& programs) {
  if (programs.empty()) return "The disk image holds no program file.\n";
  std::string lines;
  for (const DiskEntry& entry : programs) lines += DescribeTakenFile(InputOrigin::kDiskImage, entry);
  return lines;
}

}  // namespace zspack
