#include "disk/read_disk_file.h"

#include <array>
#include <functional>

#include "disk/petscii_name.h"

namespace zspack {

namespace {

// A directory sector holds 8 entries of 32 bytes; the first entry's bytes 0-1 are the link.
constexpr size_t kEntryBytes = 32;
constexpr size_t kTypeAt = 2;
constexpr size_t kFirstSectorAt = 3;
constexpr size_t kNameAt = 5;
constexpr size_t kBlocksAt = 30;
// Type byte: bits 0-3 the kind, bit 7 closed (bit 6, locked, does not matter here).
constexpr uint8_t kKindBits = 0x0F;
constexpr uint8_t kProgramKind = 2;
constexpr uint8_t kClosed = 0x80;
// In a file's last sector byte 1 is the index of the last byte used; data starts at 2.
constexpr size_t kDataAt = 2;

// Who a sector belongs to, as the walks find them.
enum class Owner : uint8_t { kNobody, kDirectory, kFile };

struct ProgramEntry {
  std::span<const uint8_t> name;
  DiskPlace first;
  size_t blocks;
};

class Disk {
 public:
  Disk(std::span<const uint8_t> image, const DiskFormat& format) : image_(image), format_(format) {
    size_t first = 0;
    for (int t = 1; t <= format.tracks; ++t) {
      firstSector_[static_cast<size_t>(t)] = first;
      first += static_cast<size_t>(SectorsOnTrack(format.drive, t));
    }
    owners_.assign(first, Owner::kNobody);
    const DirectoryLayout& layout = DirectoryLayoutOf(format.drive);
    for (size_t i = 0; i < layout.systemCount; ++i) owners_[Index(layout.systemSectors[i])] = Owner::kDirectory;
  }

  // kFound for a track and sector the image has. Track 0 ends a chain, so a walk never
  // asks for it: tracks start at 1.
  DiskStatus Check(DiskPlace place) const {
    const int track = place.track;
    if (track > format_.tracks) {
      const bool longer1541Track = format_.tracks == k1541Tracks && track <= kLongest1541Tracks;
      return longer1541Track ? DiskStatus::kLinkBeyondTrack35 : DiskStatus::kLinkOutsideImage;
    }
    return place.sector < SectorsOnTrack(format_.drive, track) ? DiskStatus::kFound : DiskStatus::kLinkOutsideImage;
  }

  // Follows a chain from `at` (never track 0) for `owner`, handing each sector to `take`,
  // until a sector links to track 0. The visited map ends a loop at its first repeated
  // sector; the chain can hold no more sectors than the image has in any case.
  DiskStatus Walk(DiskPlace at, Owner owner, const std::function<DiskStatus(std::span<const uint8_t>)>& take) {
    const DiskStatus loops = owner == Owner::kFile ? DiskStatus::kFileLoops : DiskStatus::kDirectoryLoops;
    for (size_t steps = 1;; ++steps) {
      const DiskStatus link = Check(at);
      if (link != DiskStatus::kFound) return link;
      const size_t index = Index(at);
      if (owners_[index] == Owner::kDirectory && owner == Owner::kFile) return DiskStatus::kRunsIntoDirectory;
      if (owners_[index] != Owner::kNobody || steps > owners_.size()) return loops;
      owners_[index] = owner;
      const auto sector = image_.subspan(index * kSectorBytes, kSectorBytes);
      const DiskStatus taken = take(sector);
      if (taken != DiskStatus::kFound || sector[0] == 0) return taken;
      at = {sector[0], sector[1]};
    }
  }

 private:
  size_t Index(DiskPlace place) const { return firstSector_[place.track] + place.sector; }

  std::span<const uint8_t> image_;
  DiskFormat format_;
  std::array<size_t, kDiskFormats.back().tracks + 1> firstSector_{};
  std::vector<Owner> owners_;
};

// Little-endian, low byte first.
uint16_t Word(std::span<const uint8_t> bytes, size_t at) {
  constexpr int kByteBits = 8;
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << kByteBits);
}

DiskStatus ReadDirectory(Disk& disk, DriveKind drive, std::vector<ProgramEntry>& programs) {
  return disk.Walk(DirectoryLayoutOf(drive).chainStart, Owner::kDirectory, [&](std::span<const uint8_t> sector) {
    for (size_t at = 0; at < kSectorBytes; at += kEntryBytes) {
      const auto entry = sector.subspan(at, kEntryBytes);
      const uint8_t type = entry[kTypeAt];
      if ((type & kKindBits) != kProgramKind || (type & kClosed) == 0) continue;
      programs.push_back({StoredName(entry.subspan(kNameAt)), {entry[kFirstSectorAt], entry[kFirstSectorAt + 1]},
                          Word(entry, kBlocksAt)});
    }
    return DiskStatus::kFound;
  });
}

DiskStatus ReadChain(Disk& disk, DiskPlace first, DiskFile& file) {
  if (first.track == 0) return DiskStatus::kEmptyFile;
  return disk.Walk(first, Owner::kFile, [&](std::span<const uint8_t> sector) {
    ++file.taken.blocks;
    const size_t end = sector[0] != 0 ? kSectorBytes : size_t{sector[1]} + 1;
    if (end <= kDataAt) return DiskStatus::kLastSectorEmpty;
    file.bytes.insert(file.bytes.end(), sector.begin() + kDataAt, sector.begin() + static_cast<std::ptrdiff_t>(end));
    return DiskStatus::kFound;
  });
}

// The entry the drive would load: the first match, or the one program file.
const ProgramEntry* Choose(const std::vector<ProgramEntry>& programs, std::optional<std::string_view> typedName) {
  if (!typedName) return programs.size() == 1 ? &programs.front() : nullptr;
  for (const ProgramEntry& entry : programs) {
    if (NameMatches(*typedName, entry.name)) return &entry;
  }
  return nullptr;
}

}  // namespace

DiskFile ReadDiskFile(std::span<const uint8_t> image, std::optional<std::string_view> typedName) {
  const std::optional<DiskFormat> format = DiskFormatOfSize(image.size());
  if (!format) return {DiskStatus::kNoSuchFile, {}, {}, {}};  // no image: nothing on it
  DiskFile file;
  Disk disk(image, *format);
  std::vector<ProgramEntry> programs;
  file.status = ReadDirectory(disk, format->drive, programs);
  for (const ProgramEntry& entry : programs) file.programs.push_back({ShowName(entry.name), entry.blocks});
  if (file.status != DiskStatus::kFound) return file;
  const ProgramEntry* chosen = Choose(programs, typedName);
  if (chosen == nullptr) {
    file.status = DiskStatus::kNoSuchFile;
    return file;
  }
  file.taken.name = ShowName(chosen->name);
  file.status = ReadChain(disk, chosen->first, file);
  if (file.status != DiskStatus::kFound) file.bytes.clear();
  return file;
}

}  // namespace zspack
