// PC64 files (.P00 and its kin): a 26-byte header, recognised by "C64File" and a zero
// byte, holding the C64 name, then the file itself.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "disk/petscii_name.h"
#include "disk/read_disk_file.h"

namespace zspack {

inline constexpr std::array<uint8_t, 8> kPc64Signature = {'C', '6', '4', 'F', 'i', 'l', 'e', 0};
inline constexpr size_t kPc64NameAt = kPc64Signature.size();
inline constexpr size_t kPc64HeaderBytes = 26;
// Data bytes in a sector of a file: a block on a disk.
inline constexpr size_t kBlockDataBytes = kSectorBytes - 2;

inline bool IsPc64File(std::span<const uint8_t> file) {
  return file.size() >= kPc64Signature.size() && std::ranges::equal(file.first(kPc64Signature.size()), kPc64Signature);
}

// The file after the header.
inline std::span<const uint8_t> Pc64Contents(std::span<const uint8_t> file) {
  return file.subspan(std::min(file.size(), kPc64HeaderBytes));
}

// Its name, padded with $00 or $A0, and the blocks its contents would take on a disk.
inline DiskEntry Pc64Entry(std::span<const uint8_t> file) {
  const auto field = file.subspan(std::min(file.size(), kPc64NameAt));
  const size_t contents = Pc64Contents(file).size();
  return {ShowName(StoredName(field, true)), (contents + kBlockDataBytes - 1) / kBlockDataBytes};
}

}  // namespace zspack
