// Repair in context: a whole garbled mail back as UTF-8, every character in
// its place. Beside RestoreText, not in its stead: RestoreText keeps only the
// restored two-byte characters; RepairText keeps the text around them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kotonami::repair {

enum class Damage {
  EncodedWord,     // RFC 2047 words that no reader decoded, joined when adjacent
  JisRun,          // ISO-2022-JP with ESC, "^[", ESC lost or shown as "?"
  SplitCharacter,  // a Shift_JIS character split by a line break
  InvalidBytes,    // bytes that form no character of the text's charset
  OtherCharset,    // a stretch read in a charset other than UTF-8 and the text's own
  Body,            // a mail body in Base64 or quoted-printable, or with a
                   // charset label that its bytes cannot have
  Parameter,       // an RFC 2231 parameter ("name*=charset''%XX...")
  MisreadText,     // text read in the wrong charset and stored again
};

// How many characters of a repair a note keeps: enough for a report, while a
// stretch of megabytes costs no copy of itself.
inline constexpr std::size_t kNoteResultCharacters = 64;

// One stretch of the input that looked damaged.
struct Note {
  std::size_t offset = 0;  // byte offset of the stretch in the input
  std::size_t length = 0;  // its length in bytes
  Damage damage = Damage::EncodedWord;
  bool repaired = false;   // false: left as it was (or U+FFFD), see `reason`
  std::string result;      // the UTF-8 that took its place, when repaired: its
                           // first kNoteResultCharacters characters
  std::string reason;      // why it was left alone, or what was odd in a repair

  bool operator==(const Note&) const = default;
};

struct Repaired {
  std::string text;         // the whole text in UTF-8
  std::vector<Note> notes;  // in the order of their offsets
};

// Repairs every damaged stretch of `text` and reads the rest in its own
// charset: UTF-8 when the text is valid UTF-8; otherwise decided paragraph
// by paragraph, CP932 or EUC-JP where the bytes read as Japanese there, and
// elsewhere UTF-8 whose stray bytes are read in the charset they fit (CP1252
// mostly: Latin-1 names and signatures). Each stretch read otherwise than in
// UTF-8 or in the charset the whole text is in gets a note (OtherCharset).
// Nothing is dropped: a byte that fits no
// charset becomes U+FFFD and gets a note, and a stretch that is not decoded
// comes back as it stands. A text without damage comes back as itself in
// UTF-8, with no note; so does code (runs and words in string literals and
// comments). NUL bytes are text like any other. Text that was read in the
// wrong charset and stored again is read back where the bytes make that
// sure, losses as U+FFFD (Misreadings.h).
// Where the text holds mail, each message is read in its own charset; a
// text body in Base64 or quoted-printable is decoded and read in its part's
// label (or, when its bytes cannot be in it, as any text, with a note);
// RFC 2231 parameters come back as name="..."; a part that is not text
// stays as it stands. Notes of a decoded body point at the whole body.
Repaired RepairText(std::string_view text);

// The block size of RepairTextStreamed: small enough to stay in cache.
inline constexpr std::size_t kRepairBlockSize = 64 * 1024;

// RepairText's result handed over as it is made, so that no buffer the size
// of the result is held: the text to `textSink` in blocks of exactly
// `blockSize` bytes (the last one shorter; a block may end inside a
// character), each note to `noteSink` as soon as its stretch is read. The
// blocks joined are RepairText's text and the notes its notes, in order, byte
// for byte; an empty text gives no block. An empty `noteSink` makes no notes.
// A JIS run of any length is decided by a first reading and written by a
// second, and a group of encoded words longer than any header (2 MiB) is left
// as it stands, so that the repair holds a few megabytes besides the text,
// whatever the text.
void RepairTextStreamed(std::string_view text,
                        const std::function<void(std::string_view)>& textSink,
                        const std::function<void(const Note&)>& noteSink,
                        std::size_t blockSize = kRepairBlockSize);

// "encoded word", "JIS run", "split character", "invalid bytes", "text in
// another charset", "mail body", "encoded parameter", "misread text".
std::string_view DamageName(Damage damage);

}  // namespace kotonami::repair
