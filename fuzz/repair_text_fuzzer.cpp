// Feeds any bytes to RepairText and checks what holds of every repair: the
// text comes back as well-formed UTF-8 (whatever a charset's converter
// gave), a decoded word or parameter brings no control character but TAB, the notes lie
// inside the input and in order, and printable ASCII without a sign of
// damage comes back as itself, as does valid text without a mark of any
// misreading.
// RepairTextStreamed must give the same text and notes, in blocks of a size
// the input chooses.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Bytes.h"
#include "Repair.h"

namespace {

[[noreturn]] void Fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s for the %zu-byte text:\n%s\n", what, text.size(),
               kotonami::testing::Hex(text).c_str());
  std::abort();
}

// The streamed repair against the whole one, blocks of 1 to 64 bytes.
void CheckStreamed(std::string_view text, const kotonami::repair::Repaired& whole) {
  const std::size_t blockSize = text.empty() ? 1 : 1 + static_cast<unsigned char>(text.back()) % 64;
  std::string joined;
  std::size_t note = 0;
  kotonami::repair::RepairTextStreamed(
      text,
      [&](std::string_view block) {
        if (block.empty() || block.size() > blockSize) Fail("streamed block of a wrong size", text);
        if (joined.size() % blockSize != 0) Fail("streamed block after a short one", text);
        joined += block;
      },
      [&](const kotonami::repair::Note& got) {
        if (note == whole.notes.size() || got != whole.notes[note]) {
          Fail("streamed note differs", text);
        }
        ++note;
      },
      blockSize);
  if (joined != whole.text) Fail("streamed text differs", text);
  if (note != whole.notes.size()) Fail("streamed notes missing", text);
}

void CheckRepair(std::string_view text) {
  const kotonami::repair::Repaired repaired = kotonami::repair::RepairText(text);
  CheckStreamed(text, repaired);
  if (kotonami::testing::FirstInvalidUtf8(repaired.text) != std::string_view::npos) {
    Fail("result is not valid UTF-8", text);
  }
  std::size_t previous = 0;
  for (const kotonami::repair::Note& note : repaired.notes) {
    if (note.offset < previous) Fail("notes out of order", text);
    if (note.offset + note.length > text.size()) Fail("note past the end of the text", text);
    const bool word = note.damage == kotonami::repair::Damage::EncodedWord ||
                      note.damage == kotonami::repair::Damage::Parameter;
    if (word && kotonami::testing::FirstControl(note.result, "\t") != std::string_view::npos) {
      Fail("a decoded word brings a control character", text);
    }
    previous = note.offset;
  }
}

// The input made into printable ASCII with no "=?", "^[", ESC, "$" or ":"
// (no header field, so no mail whose bodies would be decoded): the text
// that nothing may change.
std::string Harmless(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    char byte = static_cast<char>((static_cast<unsigned char>(c) & 0x7F) % 0x5F + 0x20);
    if (byte == '$') byte = '\n';
    if (byte == ':') byte = ' ';
    const bool sign = !text.empty() && ((text.back() == '=' && byte == '?') ||
                                        (text.back() == '^' && byte == '['));
    text += sign ? ' ' : byte;
  }
  return text;
}

// The input made into valid UTF-8 without a mark of any misreading:
// harmless ASCII, kana, kanji below U+7E00 (縺 繧 繝 lie above), Cyrillic;
// none of Latin-1, CP1252's signs, half-width katakana, C1.
std::string Unmarked(std::string_view bytes) {
  const std::string ascii = Harmless(bytes);
  std::string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned value = static_cast<unsigned char>(bytes[i]) << 8 | static_cast<unsigned char>(bytes[i + 1]);
    char32_t code = 0;
    switch (value % 4) {
      case 0: code = static_cast<unsigned char>(ascii[i]); break;
      case 1: code = 0x3041 + value / 4 % (0x30F6 - 0x3041); break;
      case 2: code = 0x4E00 + value / 4 % (0x7E00 - 0x4E00); break;
      case 3: code = 0x0410 + value / 4 % 0x40; break;
    }
    // UTF-8 by hand: one, two or three bytes.
    if (code < 0x80) {
      text += static_cast<char>(code);
    } else if (code < 0x800) {
      text += static_cast<char>(0xC0 | code >> 6);
      text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      text += static_cast<char>(0xE0 | code >> 12);
      text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      text += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckRepair(bytes);

  const std::string harmless = Harmless(bytes);
  const kotonami::repair::Repaired repaired = kotonami::repair::RepairText(harmless);
  if (repaired.text != harmless) Fail("printable ASCII changed", harmless);
  if (!repaired.notes.empty()) Fail("printable ASCII got a note", harmless);

  const std::string unmarked = Unmarked(bytes);
  const kotonami::repair::Repaired clean = kotonami::repair::RepairText(unmarked);
  if (clean.text != unmarked) Fail("text without a mark of misreading changed", unmarked);
  if (!clean.notes.empty()) Fail("text without a mark of misreading got a note", unmarked);
  return 0;
}
