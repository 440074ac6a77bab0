#include "driver/read_music_file.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "disk/disk_format.h"
#include "disk/pc64_file.h"
#include "driver/open_for_reading.h"
#include "image/depack.h"

namespace zspack {

namespace {

// Opens and reads at most the largest disk image and one byte more: a file of that many
// bytes is no image, and anything later in a tracker file lies after an end record or
// after a store past the image and cannot change the result. Left uninitialised: only the
// pages that the file's bytes are read into get touched.
MusicFile ReadPrefix(std::string_view name) {
  MusicFile result;
  // An embedded NUL would open a different file than the one named.
  if (name.empty() || name.find('\0') != std::string_view::npos) {
    result.status = ReadStatus::kCannotOpen;
    return result;
  }
  constexpr size_t kBufferSize = std::max(kLargestDiskImage, kDepackDecidingBytes) + 1;
  const std::string path(name);
  std::FILE* file = OpenForReading(path);
  if (file == nullptr) {
    result.status = ReadStatus::kCannotOpen;
    return result;
  }
  result.buffer.reset(new uint8_t[kBufferSize]);
  result.size = std::fread(result.buffer.get(), 1, kBufferSize, file);
  const bool readWell = std::ferror(file) == 0;
  const bool closed = std::fclose(file) == 0;
  result.status = (readWell & closed) ? ReadStatus::kOk : ReadStatus::kReadFailed;
  return result;
}

// A file of an image's size is read as an image: a tracker file is never that large.
void TakeFromImage(MusicFile& file, std::optional<std::string_view> typedName) {
  file.origin = InputOrigin::kDiskImage;
  file.disk = ReadDiskFile({file.buffer.get(), file.size}, typedName);
  file.taken = file.disk.taken;
  if (file.disk.status != DiskStatus::kFound) file.status = ReadStatus::kNotOnDisk;
}

}  // namespace

std::span<const uint8_t> MusicFile::bytes() const {
  std::span<const uint8_t> whole = {buffer.get(), size};
  if (origin == InputOrigin::kDiskImage) whole = disk.bytes;
  if (origin == InputOrigin::kPc64File) whole = Pc64Contents(whole);
  return whole.first(std::min(whole.size(), kDepackDecidingBytes + 1));
}

MusicFile ReadMusicFile(std::string_view name) {
  MusicFile file = ReadPrefix(name);
  const size_t colon = name.rfind(':');
  // IMAGE:NAME, only when the whole name opens no file and IMAGE is a disk image.
  if (file.status == ReadStatus::kCannotOpen && colon != std::string_view::npos) {
    MusicFile image = ReadPrefix(name.substr(0, colon));
    if (image.status == ReadStatus::kReadFailed) return image;
    if (image.status == ReadStatus::kOk && DiskFormatOfSize(image.size)) {
      TakeFromImage(image, name.substr(colon + 1));
      return image;
    }
    return file;
  }
  if (file.status != ReadStatus::kOk) return file;
  if (DiskFormatOfSize(file.size)) {
    TakeFromImage(file, std::nullopt);
  } else if (IsPc64File({file.buffer.get(), file.size})) {
    file.origin = InputOrigin::kPc64File;
    file.taken = Pc64Entry({file.buffer.get(), file.size});
  }
  return file;
}

}  // namespace zspack
