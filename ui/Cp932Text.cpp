#include "Cp932Text.h"

#include <QList>

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <span>
#include <string>
#include <system_error>

namespace kotonami {
namespace {

// Unicode code points in the machine's own byte order, as QString::toUcs4 and
// QString::fromUcs4 hold them.
constexpr const char* kCodePoints =
    std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";
constexpr const char* kCodePage = "CP932";
constexpr char kMissingCharacter = '?';
constexpr unsigned char kCarriageReturn = 0x0D;
constexpr std::size_t kMaxCharacterBytes = 2;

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

// Decodes `bytes` whole into one character; false unless they are exactly one
// CP932 character. errno is EINVAL when they are only the start of one.
bool DecodeWhole(Conversion& decoder, std::string_view bytes, char32_t& character) {
  char32_t decoded[2];
  const char* in = bytes.data();
  std::size_t inLeft = bytes.size();
  char* out = reinterpret_cast<char*>(decoded);
  std::size_t outLeft = sizeof decoded;
  const bool complete = decoder.Convert(in, inLeft, out, outLeft) && inLeft == 0;
  if (!complete || outLeft != sizeof decoded - sizeof(char32_t)) return false;
  character = decoded[0];
  return true;
}

// True when `character` encodes to exactly `bytes`.
bool EncodesTo(Conversion& encoder, char32_t character, std::string_view bytes) {
  char encoded[kMaxCharacterBytes];
  const char* in = reinterpret_cast<const char*>(&character);
  std::size_t inLeft = sizeof character;
  char* out = encoded;
  std::size_t outLeft = sizeof encoded;
  return encoder.Convert(in, inLeft, out, outLeft) &&
         std::string_view(encoded, out - encoded) == bytes;
}

struct Character {
  char32_t codePoint = 0;
  std::size_t length = 0;   // bytes taken; 0 where no character starts
  bool roundTrips = false;  // encodes back to the same bytes
};

// The CP932 character at the start of `bytes`: one byte, or two where iconv
// finds the first one incomplete alone.
Character CharacterAt(Conversion& decoder, Conversion& encoder, std::string_view bytes) {
  const std::size_t longest = std::min(kMaxCharacterBytes, bytes.size());
  for (std::size_t length = 1; length <= longest; ++length) {
    const std::string_view candidate = bytes.substr(0, length);
    char32_t codePoint;
    if (DecodeWhole(decoder, candidate, codePoint)) {
      return {codePoint, length, EncodesTo(encoder, codePoint, candidate)};
    }
    if (errno != EINVAL) return {};  // not even the start of a character
  }
  return {};
}

char32_t EscapeFor(unsigned char byte) { return Cp932EscapeBase + byte; }

bool IsEscape(char32_t character) {
  return character >= Cp932EscapeBase && character <= Cp932EscapeBase + 0xFFu;
}

// Appends the CP932 bytes of `run`, which holds no escape character; a
// character that CP932 lacks becomes "?".
void AppendEncoded(Conversion& encoder, std::span<const char32_t> run, std::string& bytes) {
  const std::size_t start = bytes.size();
  bytes.resize(start + run.size() * kMaxCharacterBytes);
  const char* in = reinterpret_cast<const char*>(run.data());
  std::size_t inLeft = run.size_bytes();
  char* out = bytes.data() + start;
  std::size_t outLeft = bytes.size() - start;
  while (!encoder.Convert(in, inLeft, out, outLeft)) {
    // The output has room for two bytes a character: only a character that
    // CP932 lacks stops the conversion.
    if (errno != EILSEQ) throw std::system_error(errno, std::generic_category(), "CP932 encoding");
    *out++ = kMissingCharacter;
    --outLeft;
    in += sizeof(char32_t);
    inLeft -= sizeof(char32_t);
  }
  bytes.resize(bytes.size() - outLeft);
}

}  // namespace

QString Cp932ToDisplay(std::string_view bytes) {
  Conversion decoder(kCodePoints, kCodePage);
  Conversion encoder(kCodePage, kCodePoints);
  std::u32string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    // The text box would turn a CR into a line break: it is escaped too.
    const Character character = static_cast<unsigned char>(bytes.front()) == kCarriageReturn
                                    ? Character{}
                                    : CharacterAt(decoder, encoder, bytes);
    // A duplicate code escapes both its bytes; a byte that starts no
    // character escapes alone, and the next byte is looked at afresh.
    const std::size_t taken = std::max<std::size_t>(character.length, 1);
    if (character.roundTrips) {
      text.push_back(character.codePoint);
    } else {
      for (const char byte : bytes.substr(0, taken)) {
        text.push_back(EscapeFor(static_cast<unsigned char>(byte)));
      }
    }
    bytes.remove_prefix(taken);
  }
  return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Cp932FromDisplay(QStringView text) {
  const QList<uint> codes = text.toUcs4();  // a lone surrogate becomes U+FFFD
  const std::span<const char32_t> characters(
      reinterpret_cast<const char32_t*>(codes.constData()), codes.size());
  Conversion encoder(kCodePage, kCodePoints);
  std::string bytes;
  bytes.reserve(characters.size() * kMaxCharacterBytes);
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    if (!IsEscape(characters[i])) continue;
    AppendEncoded(encoder, characters.subspan(runStart, i - runStart), bytes);
    bytes.push_back(static_cast<char>(characters[i] - Cp932EscapeBase));
    runStart = i + 1;
  }
  AppendEncoded(encoder, characters.subspan(runStart), bytes);
  return bytes;
}

}  // namespace kotonami
