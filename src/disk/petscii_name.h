// Names of Commodore files: where a stored name ends, whether a name typed on a PC picks
// it as the drive would, and how it is shown as text that can be typed back.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zspack {

inline constexpr size_t kStoredNameBytes = 16;
inline constexpr uint8_t kNamePadding = 0xA0;

// The stored name up to its first $A0 (and, where `zeroEnds`, its first $00), at most 16
// bytes.
std::span<const uint8_t> StoredName(std::span<const uint8_t> field, bool zeroEnds = false);

// As the drive matches: '?' stands for one character, '*' for the rest of the name (what
// follows it is ignored); without '*' both names end together. Letters match in either
// case and in either PETSCII letter range, since PC tools write a-z as $41-$5A and A-Z
// as $C1-$DA; every other character matches its own code.
bool NameMatches(std::string_view typed, std::span<const uint8_t> stored);

// $41-$5A as a-z, $C1-$DA as A-Z, the rest of $20-$5F as the same ASCII code, anything
// else as '?': text that, typed back, picks the same file.
std::string ShowName(std::span<const uint8_t> stored);

}  // namespace zspack
