// ReadMusicFile: opens the input by name and reads a bounded prefix of it, so a file of
// any size costs one bounded buffer; it decides which bytes are the program file to pack:
// the file itself, the file inside a PC64 file, or a file inside a disk image, named as
// IMAGE:NAME or the image's one program file. Every failure comes back as a value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "disk/read_disk_file.h"

namespace zspack {

enum class ReadStatus {
  kOk,
  kCannotOpen,   // missing, no access, a directory, an empty name
  kReadFailed,   // the file opened but a read or close failed
  kNotOnDisk,    // a disk image without that program file, or broken: see `disk.status`
};

enum class InputOrigin { kPlainFile, kDiskImage, kPc64File };

struct MusicFile {
  ReadStatus status = ReadStatus::kOk;
  InputOrigin origin = InputOrigin::kPlainFile;
  std::unique_ptr<uint8_t[]> buffer;  // what was read of the file that opened
  size_t size = 0;
  DiskFile disk;                      // from a disk image: its status, the file, the entries
  DiskEntry taken;                    // the file taken from a disk image or a PC64 file

  // The program file to pack: at most the bytes that can decide a depack.
  std::span<const uint8_t> bytes() const;
};

MusicFile ReadMusicFile(std::string_view name);

}  // namespace zspack
