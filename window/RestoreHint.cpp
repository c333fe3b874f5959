#include "RestoreHint.h"

#include <cstddef>
#include <cstdint>

namespace kotonami::window {
namespace {

// The other mode "restores clearly more" when its result holds at least
// twice as many kana as this one's, and at least two more. Kana, since a
// mode that reads the wrong bytes still makes characters, kanji mostly,
// while Japanese text is a third kana or more.
constexpr std::size_t kClearlyMoreFactor = 2;
constexpr std::size_t kClearlyMoreKana = 2;
// A text needs this many characters in the other charset before it is
// taken for one: a single one is as likely chance.
constexpr std::size_t kOtherCharsetCharacters = 2;

// The two prefixes the restore takes, and only these, byte for byte.
constexpr std::string_view kTakenPrefixes[] = {"=?ISO-2022-JP?B?", "=?iso-2022-jp?B?"};

std::uint8_t At(std::string_view text, std::size_t i) { return static_cast<std::uint8_t>(text[i]); }

// A character of a charset name: any printable ASCII but the space and the
// especials ( ) < > @ , ; : " / [ ] ? . = (RFC 2047 "token").
bool IsTokenCharacter(std::uint8_t byte) {
  if (byte <= 0x20 || byte >= 0x7F) return false;
  constexpr std::string_view kEspecials = "()<>@,;:\"/[]?.=";
  return kEspecials.find(static_cast<char>(byte)) == std::string_view::npos;
}

bool IsLetter(std::uint8_t byte) { return (byte | 0x20) >= 'a' && (byte | 0x20) <= 'z'; }

// A character of an encoded word's encoded text: printable ASCII but "?".
bool IsEncodedTextCharacter(std::uint8_t byte) { return byte > 0x20 && byte < 0x7F && byte != '?'; }

bool IsTaken(std::string_view prefix) {
  for (const std::string_view taken : kTakenPrefixes) {
    if (prefix == taken) return true;
  }
  return false;
}

// Whether the text is UTF-8 with at least kOtherCharsetCharacters characters
// of two bytes or more: 110xxxxx (C2-DF), 1110xxxx (E0-EF) and 11110xxx
// (F0-F4) leads, each followed by its 10xxxxxx bytes. Overlong and surrogate
// forms are not told apart: Shift_JIS text fails long before them.
bool IsUtf8Japanese(std::string_view text) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::uint8_t lead = At(text, i);
    std::size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
    } else if (lead >= 0x80) {
      return false;  // a continuation byte or a byte UTF-8 never uses
    }
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((At(text, i + k) & 0xC0) != 0x80) return false;
    }
    if (length > 1) ++characters;
    i += length;
  }
  return characters >= kOtherCharsetCharacters;
}

bool IsEucByte(std::uint8_t byte) { return byte >= 0xA1 && byte <= 0xFE; }

// Whether the text is EUC-JP with at least kOtherCharsetCharacters
// characters past ASCII: A1-FE pairs for JIS X 0208, 8E with A1-DF for
// half-width katakana, 8F with two A1-FE bytes for JIS X 0212. Shift_JIS
// Japanese fails at its first 81-9F lead byte.
bool IsEucJapanese(std::string_view text) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::uint8_t lead = At(text, i);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    if (lead == 0x8E) {
      length = i + 1 < text.size() && At(text, i + 1) >= 0xA1 && At(text, i + 1) <= 0xDF ? 2 : 0;
    } else if (lead == 0x8F) {
      length = i + 2 < text.size() && IsEucByte(At(text, i + 1)) && IsEucByte(At(text, i + 2))
                   ? 3
                   : 0;
    } else if (IsEucByte(lead)) {
      length = i + 1 < text.size() && IsEucByte(At(text, i + 1)) ? 2 : 0;
    }
    if (length == 0) return false;
    ++characters;
    i += length;
  }
  return characters >= kOtherCharsetCharacters;
}

// Whether the text holds anything to restore at all: a byte past the space.
bool HasVisibleBytes(std::string_view text) {
  for (const char byte : text) {
    if (static_cast<std::uint8_t>(byte) > 0x20) return true;
  }
  return false;
}

// The kana among a result's pairs: hiragana 82 9F-F1, katakana 83 40-96.
std::size_t CountKana(std::string_view result) {
  std::size_t kana = 0;
  for (std::size_t i = 0; i + 1 < result.size(); i += 2) {
    const std::uint8_t lead = At(result, i);
    const std::uint8_t trail = At(result, i + 1);
    if ((lead == 0x82 && trail >= 0x9F && trail <= 0xF1) ||
        (lead == 0x83 && trail >= 0x40 && trail <= 0x96)) {
      ++kana;
    }
  }
  return kana;
}

bool RestoresClearlyMore(std::string_view other, std::string_view restored) {
  const std::size_t otherKana = CountKana(other);
  const std::size_t restoredKana = CountKana(restored);
  return otherKana >= kClearlyMoreFactor * restoredKana &&
         otherKana >= restoredKana + kClearlyMoreKana;
}

}  // namespace

// One pass: after a failed candidate the search goes on from where the
// candidate's reading stopped, since no "=?" can begin inside a charset name
// (no "=") or an encoded text (no "?") read so far.
bool HasOtherEncodedWord(std::string_view text) {
  std::size_t i = 0;
  while ((i = text.find("=?", i)) != std::string_view::npos) {
    std::size_t at = i + 2;
    while (at < text.size() && IsTokenCharacter(At(text, at))) ++at;
    // "?" + encoding letter + "?" after a charset name of one character or more.
    if (at == i + 2 || text.size() - at < 3 || text[at] != '?' || !IsLetter(At(text, at + 1)) ||
        text[at + 2] != '?') {
      i = at == i + 2 ? i + 1 : at;
      continue;
    }
    const std::size_t prefixEnd = at + 3;
    std::size_t end = prefixEnd;
    while (end < text.size() && IsEncodedTextCharacter(At(text, end))) ++end;
    if (text.size() - end >= 2 && text[end] == '?' && text[end + 1] == '=') {
      if (!IsTaken(text.substr(i, prefixEnd - i))) return true;
      i = end + 2;
      continue;
    }
    i = end - 1;  // the last "=" read may begin the next word
  }
  return false;
}

bool LooksOtherCharset(std::string_view text) {
  return IsUtf8Japanese(text) || IsEucJapanese(text);
}

// Damage that the restore does not take comes first: it makes a result of
// unrelated characters, whatever the mode. The other mode is asked only
// after, being the only check that costs a restore.
RestoreHint HintAfterRestore(
    std::string_view text, bool HalfWidthExclusive, std::string_view result,
    const std::function<std::string(std::string_view, bool)>& restoreText) {
  if (!HasVisibleBytes(text)) return RestoreHint::None;
  if (HasOtherEncodedWord(text)) return RestoreHint::OtherEncodedWord;
  if (LooksOtherCharset(text)) return RestoreHint::OtherCharset;
  const std::string other = restoreText(text, !HalfWidthExclusive);
  if (RestoresClearlyMore(other, result)) return RestoreHint::OtherMode;
  return result.empty() ? RestoreHint::EmptyResult : RestoreHint::None;
}

std::string HintText(RestoreHint hint, bool HalfWidthExclusive) {
  constexpr char kTryRepair[] = "Ctrl+Z で元に戻し、Ctrl+R（前後を残して修復）を試してください。";
  switch (hint) {
    case RestoreHint::None:
      return {};
    case RestoreHint::OtherEncodedWord:
      return std::string("OK では復元できない形式のエンコード（=?…?=）が含まれています。") +
             kTryRepair;
    case RestoreHint::OtherCharset:
      return std::string("UTF-8 や EUC-JP など、別の文字コードのテキストのようです。") +
             kTryRepair;
    case RestoreHint::OtherMode:
      return std::string("「半角排他モード」のチェックを") + (HalfWidthExclusive ? "外す" : "入れる") +
             "と、より多くの文字を復元できます。Ctrl+Z で元に戻してから、もう一度 OK "
             "を押してください。";
    case RestoreHint::EmptyResult:
      return std::string("復元できる文字が見つかりませんでした。") + kTryRepair;
  }
  return {};
}

}  // namespace kotonami::window
