#include "Cp932Text.h"

#include <iconv.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace kotonami {
namespace {

// Unicode in the machine's own byte order: code points to decode single
// characters, UTF-16 code units as text widgets hold them.
constexpr const char* kCodePoints =
    std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";
constexpr const char* kCodeUnits =
    std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
constexpr const char* kCodePage = "CP932";
constexpr char kMissingCharacter = '?';
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::size_t kMaxCharacterBytes = 2;
constexpr char16_t kNoCharacter = 0xFFFF;  // a noncharacter: CP932 never decodes to it

// One iconv conversion, closed when it goes out of scope.
class Conversion {
 public:
  Conversion(const char* to, const char* from) : descriptor_(iconv_open(to, from)) {
    if (descriptor_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::system_error(errno, std::generic_category(),
                              std::string("no conversion from ") + from + " to " + to);
    }
  }
  ~Conversion() { iconv_close(descriptor_); }
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  // Converts as much of the input as it can; false with errno set where it
  // stops early. Input and output pointers and counts advance as iconv's do.
  bool Convert(const char*& in, std::size_t& inLeft, char*& out, std::size_t& outLeft) {
    char* input = const_cast<char*>(in);  // iconv never writes to its input
    const std::size_t result = iconv(descriptor_, &input, &inLeft, &out, &outLeft);
    in = input;
    return result != static_cast<std::size_t>(-1);
  }

 private:
  iconv_t descriptor_;
};

// Decodes `bytes` whole into one character of the Basic Multilingual Plane,
// where CP932 has all its characters. Returns kNoCharacter unless they are
// exactly one character; errno is EINVAL when they are only the start of one.
char16_t DecodeWhole(Conversion& decoder, std::string_view bytes) {
  char32_t decoded[2];
  const char* in = bytes.data();
  std::size_t inLeft = bytes.size();
  char* out = reinterpret_cast<char*>(decoded);
  std::size_t outLeft = sizeof decoded;
  errno = 0;
  const bool complete = decoder.Convert(in, inLeft, out, outLeft) && inLeft == 0;
  if (!complete || outLeft != sizeof decoded - sizeof(char32_t) || decoded[0] >= kNoCharacter) {
    return kNoCharacter;
  }
  return static_cast<char16_t>(decoded[0]);
}

// True when `character` encodes to exactly `bytes`.
bool EncodesTo(Conversion& encoder, char16_t character, std::string_view bytes) {
  const char32_t codePoint = character;
  char encoded[kMaxCharacterBytes];
  const char* in = reinterpret_cast<const char*>(&codePoint);
  std::size_t inLeft = sizeof codePoint;
  char* out = encoded;
  std::size_t outLeft = sizeof encoded;
  return encoder.Convert(in, inLeft, out, outLeft) &&
         std::string_view(encoded, out - encoded) == bytes;
}

using Pair = std::uint16_t;  // lead byte << 8 | trail byte

// What every byte and every pair of bytes shows as, read once from iconv, so
// that a text is shown in one pass over its bytes.
class Cp932Table {
 public:
  Cp932Table() : pairs_(0x10000, kNoCharacter), pairForms_(0x10000, 0) {
    Conversion decoder(kCodePoints, kCodePage);
    Conversion encoder(kCodePage, kCodePoints);
    for (unsigned byte = 0; byte < 0x100; ++byte) {
      const char one[] = {static_cast<char>(byte)};
      singles_[byte] = DecodeWhole(decoder, std::string_view(one, 1));
      if (singles_[byte] == kNoCharacter && errno == EINVAL) AddPairsOf(byte, decoder, encoder);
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
  void AddPairsOf(unsigned lead, Conversion& decoder, Conversion& encoder) {
    for (unsigned trail = 0; trail < 0x100; ++trail) {
      const char two[] = {static_cast<char>(lead), static_cast<char>(trail)};
      const std::string_view bytes(two, 2);
      const char16_t character = DecodeWhole(decoder, bytes);
      if (character == kNoCharacter) continue;
      const Pair pair = static_cast<Pair>(lead << 8 | trail);
      pairs_[pair] = character;
      if (EncodesTo(encoder, character, bytes)) continue;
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

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Appends the CP932 bytes of `run`, which holds no escape character or
// selector; a character that CP932 lacks, or a lone surrogate, becomes "?".
void AppendEncoded(Conversion& encoder, std::u16string_view run, std::string& bytes) {
  if (run.empty()) return;
  const std::size_t start = bytes.size();
  bytes.resize(start + run.size() * kMaxCharacterBytes);
  const char* in = reinterpret_cast<const char*>(run.data());
  std::size_t inLeft = run.size() * sizeof(char16_t);
  char* out = bytes.data() + start;
  std::size_t outLeft = bytes.size() - start;
  while (!encoder.Convert(in, inLeft, out, outLeft)) {
    // The output has room for two bytes a code unit: only a character that
    // CP932 lacks (EILSEQ) or a surrogate cut off at the end (EINVAL) stops it.
    if (errno != EILSEQ && errno != EINVAL) {
      throw std::system_error(errno, std::generic_category(), "CP932 encoding");
    }
    const char16_t* unit = reinterpret_cast<const char16_t*>(in);
    const std::size_t units = inLeft / sizeof(char16_t);
    const std::size_t skipped =
        units >= 2 && IsHighSurrogate(unit[0]) && IsLowSurrogate(unit[1]) ? 2 : 1;
    *out++ = kMissingCharacter;
    --outLeft;
    in += skipped * sizeof(char16_t);
    inLeft -= skipped * sizeof(char16_t);
  }
  bytes.resize(bytes.size() - outLeft);
}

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
  Conversion encoder(kCodePage, kCodeUnits);
  std::string bytes;
  bytes.reserve(text.size() * kMaxCharacterBytes);
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (IsEscape(unit)) {
      AppendEncoded(encoder, text.substr(runStart, i - runStart), bytes);
      bytes.push_back(static_cast<char>(unit - Cp932EscapeBase));
      runStart = i + 1;
    } else if (IsCp932FormSelector(unit)) {
      Pair pair;
      const bool named = i > runStart && table.OtherForm(text[i - 1], FormOf(unit), pair);
      AppendEncoded(encoder, text.substr(runStart, i - runStart - (named ? 1 : 0)), bytes);
      if (named) {
        bytes.push_back(static_cast<char>(pair >> 8));
        bytes.push_back(static_cast<char>(pair & 0xFF));
      }
      runStart = i + 1;
    }
  }
  AppendEncoded(encoder, text.substr(runStart), bytes);
  return bytes;
}

}  // namespace kotonami
