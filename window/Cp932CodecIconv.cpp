// The CP932 codec on the C library's iconv, through the product's one
// wrapper of it.
#include <bit>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "Converter.h"
#include "Cp932Codec.h"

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
constexpr std::size_t kMaxCharacterBytes = 2;

using repair::Conversion;

// The conversion from `from` to `to`; throws where the system lacks it.
Conversion Open(const char* to, const char* from) {
  std::optional<Conversion> conversion = Conversion::Open(to, from);
  if (!conversion) {
    throw std::system_error(errno, std::generic_category(),
                            std::string("no conversion from ") + from + " to " + to);
  }
  return std::move(*conversion);
}

// Decodes `bytes` whole into one character of the Basic Multilingual Plane,
// where CP932 has all its characters. Returns Cp932NoCharacter unless they are
// exactly one character; errno is EINVAL when they are only the start of one.
char16_t DecodeWhole(const Conversion& decoder, std::string_view bytes) {
  char32_t decoded[2];
  const char* in = bytes.data();
  std::size_t inLeft = bytes.size();
  char* out = reinterpret_cast<char*>(decoded);
  std::size_t outLeft = sizeof decoded;
  errno = 0;
  const bool complete = decoder.Convert(in, inLeft, out, outLeft) && inLeft == 0;
  if (!complete || outLeft != sizeof decoded - sizeof(char32_t) || decoded[0] >= Cp932NoCharacter) {
    return Cp932NoCharacter;
  }
  return static_cast<char16_t>(decoded[0]);
}

// True when `character` encodes to exactly `bytes`.
bool EncodesTo(const Conversion& encoder, char16_t character, std::string_view bytes) {
  const char32_t codePoint = character;
  char encoded[kMaxCharacterBytes];
  const char* in = reinterpret_cast<const char*>(&codePoint);
  std::size_t inLeft = sizeof codePoint;
  char* out = encoded;
  std::size_t outLeft = sizeof encoded;
  return encoder.Convert(in, inLeft, out, outLeft) &&
         std::string_view(encoded, out - encoded) == bytes;
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Appends the CP932 bytes of `run`, which holds no escape character or
// selector; a character that CP932 lacks, or a lone surrogate, becomes "?".
void AppendEncoded(const Conversion& encoder, std::u16string_view run, std::string& bytes) {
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

struct Cp932Codec::Converters {
  Conversion decoder = Open(kCodePoints, kCodePage);
  Conversion encoder = Open(kCodePage, kCodePoints);
  Conversion runEncoder = Open(kCodePage, kCodeUnits);
};

Cp932Codec::Cp932Codec() : converters_(std::make_unique<Converters>()) {}
Cp932Codec::~Cp932Codec() = default;

char16_t Cp932Codec::DecodeWhole(std::string_view bytes, bool& incomplete) {
  const char16_t character = kotonami::DecodeWhole(converters_->decoder, bytes);
  incomplete = character == Cp932NoCharacter && errno == EINVAL;
  return character;
}

bool Cp932Codec::EncodesTo(char16_t character, std::string_view bytes) {
  return kotonami::EncodesTo(converters_->encoder, character, bytes);
}

void Cp932Codec::AppendEncoded(std::u16string_view run, std::string& bytes) {
  kotonami::AppendEncoded(converters_->runEncoder, run, bytes);
}

}  // namespace kotonami
