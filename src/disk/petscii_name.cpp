/*
 * Finds where a stored Commodore name ends, matches a name typed on a PC against it with the
 * drive's wildcards, and turns it into typeable text. Letters are compared by their place in the
 * alphabet, so through LetterIn a typed letter meets a stored byte of either PETSCII letter range.
 */
#include "disk/petscii_name.h"

#include <algorithm>

namespace zspack {

namespace {

constexpr uint8_t kLowerLetters = 0x41;  // PETSCII 'a' as PC tools write it
constexpr uint8_t kUpperLetters = 0xC1;  // PETSCII 'A' as PC tools write it
constexpr uint8_t kLetterCount = 26;
constexpr uint8_t kFirstShown = 0x20;
constexpr uint8_t kLastShown = 0x5F;

// The letter's place in the alphabet (0 for 'a'), or none for a byte outside the range.
int LetterIn(uint8_t code, uint8_t first) {
  // Only the 26 codes from `first` count. For example, code $43 with first $41 gives 2, while $5B
  // gives -1.
  return code >= first && code < first + kLetterCount ? code - first : -1;
}

int TypedLetter(char c) {
  const int lower = LetterIn(static_cast<uint8_t>(c), 'a');
  return lower >= 0 ? lower : LetterIn(static_cast<uint8_t>(c), 'A');
}

bool SameCharacter(char typed, uint8_t stored) {
  const int letter = TypedLetter(typed);
  // A digit, space or symbol must equal the stored byte exactly: '1' matches only $31.
  if (letter < 0) return static_cast<uint8_t>(typed) == stored;
  return LetterIn(stored, kLowerLetters) == letter || LetterIn(stored, kUpperLetters) == letter;
}

}  // namespace

std::span<const uint8_t> StoredName(std::span<const uint8_t> field, bool zeroEnds) {
  const auto bytes = field.first(std::min(field.size(), kStoredNameBytes));
  // A field of "AB" then $A0 gives a span of two bytes. Where `zeroEnds` is set, as for a PC64
  // header, a $00 also ends the name.
  const auto end = std::ranges::find_if(bytes, [zeroEnds](uint8_t b) { return b == kNamePadding || (zeroEnds && b == 0); });
  return bytes.first(static_cast<size_t>(end - bytes.begin()));
}

bool NameMatches(std::string_view typed, std::span<const uint8_t> stored) {
  for (size_t i = 0; i < typed.size(); ++i) {
    // A '*' ends the check at once, even past the stored name's end, so "AB*" picks both "AB" and
    // "ABXYZ".
    if (typed[i] == '*') return true;
    if (i >= stored.size()) return false;
    if (typed[i] != '?' && !SameCharacter(typed[i], stored[i])) return false;
  }
  return typed.size() == stored.size();
}

std::string ShowName(std::span<const uint8_t> stored) {
  std::string text;
  for (const uint8_t code : stored) {
    const int lower = LetterIn(code, kLowerLetters);
    const int upper = LetterIn(code, kUpperLetters);
    if (lower >= 0) {
      text += static_cast<char>('a' + lower);
    } else if (upper >= 0) {
      text += static_cast<char>('A' + upper);
    } else {
      text += code >= kFirstShown && code <= kLastShown ? static_cast<char>(code) : '?';
    }
  }
  return text;
}

}  // namespace zspack
