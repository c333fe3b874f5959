#include "Cp932Text.h"

#include "Cp932Codec.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace kotonami {
namespace {

constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::size_t kMaxCharacterBytes = 2;
constexpr char16_t kNoCharacter = Cp932NoCharacter;

using Pair = std::uint16_t;  // lead byte << 8 | trail byte

// What every byte and every pair of bytes shows as, read once from the codec, so
// that a text is shown in one pass over its bytes.
class Cp932Table {
 public:
  Cp932Table() : pairs_(0x10000, kNoCharacter), pairForms_(0x10000, 0) {
    Cp932Codec codec;
    for (unsigned byte = 0; byte < 0x100; ++byte) {
      const char one[] = {static_cast<char>(byte)};
      bool incomplete = false;
      singles_[byte] = codec.DecodeWhole(std::string_view(one, 1), incomplete);
      if (singles_[byte] == kNoCharacter && incomplete) AddPairsOf(byte, codec);
    }
  }

  // The character of `byte` alone, or kNoCharacter.
  char16_t Single(std::uint8_t byte) const { return singles_[byte]; }
  // The character of two bytes, or kNoCharacter; `form` is 0 where they are
  // the form it encodes to, else which selector follows it.
  char16_t Double(std::uint8_t lead, std::uint8_t trail, std::uint8_t& form) const {
    const Pair pair = static_cast<Pair>(lead << 8 | trail);
    form = pairForms_[pair];
    return pairs_[pair];
  }
  // The pair of bytes that form `form` (1 or 2) of `character` names, if any.
  bool OtherForm(char16_t character, std::size_t form, Pair& pair) const {
    const auto found = otherForms_.find(character);
    if (found == otherForms_.end() || form > found->second.size()) return false;
    pair = found->second[form - 1];
    return true;
  }

 private:
  // Pairs are taken in the order of their codes, so a character's other
  // forms are numbered lowest code first.
  void AddPairsOf(unsigned lead, Cp932Codec& codec) {
    for (unsigned trail = 0; trail < 0x100; ++trail) {
      const char two[] = {static_cast<char>(lead), static_cast<char>(trail)};
      const std::string_view bytes(two, 2);
      bool incomplete = false;
      const char16_t character = codec.DecodeWhole(bytes, incomplete);
      if (character == kNoCharacter) continue;
      const Pair pair = static_cast<Pair>(lead << 8 | trail);
      pairs_[pair] = character;
      if (codec.EncodesTo(character, bytes)) continue;
      std::vector<Pair>& forms = otherForms_[character];
      forms.push_back(pair);
      pairForms_[pair] = static_cast<std::uint8_t>(forms.size());
    }
  }

  std::array<char16_t, 0x100> singles_{};
  std::vector<char16_t> pairs_;
  std::vector<std::uint8_t> pairForms_;
  std::unordered_map<char16_t, std::vector<Pair>> otherForms_;
};

const Cp932Table& Table() {
  static const Cp932Table table;
  return table;
}

char16_t EscapeFor(std::uint8_t byte) { return Cp932EscapeBase + byte; }

bool IsEscape(char16_t unit) { return unit >= Cp932EscapeBase && unit <= Cp932EscapeBase + 0xFFu; }

// The selector's form number, 1 or 2.
std::size_t FormOf(char16_t selector) { return selector - Cp932FormSelectors[0] + 1; }

}  // namespace

bool IsCp932FormSelector(char16_t unit) {
  return unit == Cp932FormSelectors[0] || unit == Cp932FormSelectors[1];
}

std::u16string Cp932ToDisplay(std::string_view bytes) {
  const Cp932Table& table = Table();
  std::u16string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (i + 1 < bytes.size()) {
      std::uint8_t form;
      const char16_t character = table.Double(byte, static_cast<std::uint8_t>(bytes[i + 1]), form);
      if (character != kNoCharacter) {
        text.push_back(character);
        if (form != 0) text.push_back(Cp932FormSelectors[form - 1]);
        i += 2;
        continue;
      }
    }
    // A byte that starts no character escapes alone, and the next byte is
    // looked at afresh. The text box would turn a CR into a line break: it is
    // escaped too.
    const char16_t single = table.Single(byte);
    text.push_back(single == kNoCharacter || byte == kCarriageReturn ? EscapeFor(byte) : single);
    ++i;
  }
  return text;
}

std::string Cp932FromDisplay(std::u16string_view text) {
  const Cp932Table& table = Table();
  Cp932Codec codec;
  std::string bytes;
  bytes.reserve(text.size() * kMaxCharacterBytes);
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (IsEscape(unit)) {
      codec.AppendEncoded(text.substr(runStart, i - runStart), bytes);
      bytes.push_back(static_cast<char>(unit - Cp932EscapeBase));
      runStart = i + 1;
    } else if (IsCp932FormSelector(unit)) {
      Pair pair;
      const bool named = i > runStart && table.OtherForm(text[i - 1], FormOf(unit), pair);
      codec.AppendEncoded(text.substr(runStart, i - runStart - (named ? 1 : 0)), bytes);
      if (named) {
        bytes.push_back(static_cast<char>(pair >> 8));
        bytes.push_back(static_cast<char>(pair & 0xFF));
      }
      runStart = i + 1;
    }
  }
  codec.AppendEncoded(text.substr(runStart), bytes);
  return bytes;
}

}  // namespace kotonami
