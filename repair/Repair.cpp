#include "Repair.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Blocks.h"
#include "Charsets.h"
#include "EncodedWords.h"
#include "JisRuns.h"
#include "MailRepair.h"
#include "Misreadings.h"
#include "RepairWork.h"
#include "StretchCharsets.h"
#include "TextOutput.h"

namespace kotonami::repair {
namespace {

constexpr std::string_view kWithoutEnd = "encoded word without its end";
constexpr std::string_view kBadPadding = "encoded word with bad padding";
constexpr std::string_view kRunWithoutEnd = "JIS run without its end";
constexpr std::string_view kNoCharacters = "JIS run holds codes that are no characters";

// How an encoded word's charset label is read.
enum class Label { Jis, Utf8, Cp932, EucJp, Other };

Label LabelOf(const std::string& charset) {
  static const std::map<std::string_view, Label> known = {
      {"iso-2022-jp", Label::Jis},    {"iso-2022-jp-ms", Label::Jis}, {"iso-2022-jp-1", Label::Jis},
      {"iso-2022-jp-2", Label::Jis},  {"iso-2022-jp-3", Label::Jis},  {"iso-2022-jp-2004", Label::Jis},
      {"cp50220", Label::Jis},        {"cp50221", Label::Jis},        {"cp50222", Label::Jis},
      {"csiso2022jp", Label::Jis},    {"utf-8", Label::Utf8},         {"utf8", Label::Utf8},
      {"shift_jis", Label::Cp932},    {"shift-jis", Label::Cp932},    {"sjis", Label::Cp932},
      {"x-sjis", Label::Cp932},       {"cp932", Label::Cp932},        {"ms932", Label::Cp932},
      {"windows-31j", Label::Cp932},  {"ms_kanji", Label::Cp932},     {"csshiftjis", Label::Cp932},
      {"euc-jp", Label::EucJp},       {"eucjp", Label::EucJp},        {"x-euc-jp", Label::EucJp},
      {"euc-jp-ms", Label::EucJp},    {"cseucpkdfmtjapanese", Label::EucJp},
  };
  const auto found = known.find(charset);
  return found == known.end() ? Label::Other : found->second;
}

std::string_view CharsetName(Charset charset) {
  switch (charset) {
    case Charset::Utf8: return "UTF-8";
    case Charset::Cp932: return "CP932";
    case Charset::EucJp: return "EUC-JP";
  }
  return "";
}

void AddReason(std::string& reasons, std::string_view reason) {
  if (reasons.find(reason) != std::string::npos) return;
  if (!reasons.empty()) reasons += "; ";
  reasons += reason;
}

// What a transport did to the word's syntax, which its reading mended.
void AddWordDamage(const EncodedWord& word, std::string& reasons) {
  if (word.lineBreak) AddReason(reasons, "line break inside an encoded word");
  if (word.controlSequence) AddReason(reasons, "terminal control sequence inside an encoded word");
  if (word.strayEquals) AddReason(reasons, "stray = at the end of a Q word");
}

// The longest group of adjacent encoded words that is decoded; a longer one
// is left as it stands. RFC 2047 words are at most 75 bytes and a header line
// at most 998; mail systems refuse a whole header section of more than some
// hundred kilobytes (Postfix: 100 KiB). 2 MiB is far beyond any header, and
// its bytes and their UTF-8 stay within a few megabytes of memory.
constexpr std::size_t kMaxWordGroup = 2 << 20;

bool IsCp932Lead(std::uint8_t byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

bool IsAsciiLetter(std::uint8_t byte) { return (byte | 0x20) >= 'a' && (byte | 0x20) <= 'z'; }

bool IsFieldNameByte(std::uint8_t byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         byte == '-';
}

// Whether `utf8` holds no character but U+FFFD.
bool OnlyReplacements(std::string_view utf8) {
  for (std::size_t at = 0; at < utf8.size(); at += kReplacement.size()) {
    if (utf8.substr(at, kReplacement.size()) != kReplacement) return false;
  }
  return true;
}

// Whether the UTF-8 `utf8` holds a C1 control (U+0080-U+009F: C2 80-9F).
bool HasC1Controls(std::string_view utf8) {
  for (std::size_t at = utf8.find('\xC2'); at != std::string_view::npos; at = utf8.find('\xC2', at + 1)) {
    if (at + 1 < utf8.size() && (static_cast<unsigned char>(utf8[at + 1]) & 0xE0) == 0x80) return true;
  }
  return false;
}

bool HasHighBytes(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// The UTF-8 of each byte read in CP1252, U+FFFD for the bytes it leaves
// undefined; ASCII as itself.
std::string_view Cp1252Utf8(std::uint8_t byte) {
  struct Table {
    std::array<std::array<char, 4>, 256> utf8;  // the bytes, their count last
  };
  static const Table table = [] {
    Table built{};
    for (unsigned byte = 0; byte < 256; ++byte) {
      const char32_t code = Cp1252Character(static_cast<std::uint8_t>(byte));
      std::string character;
      if (code == 0) {
        character = kReplacement;
      } else {
        AppendCodePoint(code, character);
      }
      std::copy(character.begin(), character.end(), built.utf8[byte].begin());
      built.utf8[byte][3] = static_cast<char>(character.size());
    }
    return built;
  }();
  const std::array<char, 4>& entry = table.utf8[byte];
  return std::string_view(entry.data(), static_cast<std::size_t>(entry[3]));
}

// Gathers the bytes that form no character, told one at a time, into one
// note for each stretch of adjacent ones; Flush notes the last stretch.
class InvalidStretches {
 public:
  // `charset`: the name of what the bytes are no character of.
  InvalidStretches(std::size_t base, std::string_view charset, const NoteSink& notes)
      : base_(base), charset_(charset), notes_(notes) {}

  void Add(std::size_t offset) {
    if (length_ > 0 && offset == start_ + length_) {
      ++length_;
      return;
    }
    Flush();
    start_ = offset;
    length_ = 1;
  }
  void Flush();

 private:
  std::size_t base_;
  std::string_view charset_;
  const NoteSink& notes_;
  std::size_t start_ = 0, length_ = 0;
};

void InvalidStretches::Flush() {
  if (length_ == 0 || !notes_) return;
  // Not repaired, so no result, as for any stretch left alone: the reason
  // says what took its place, and a stretch of megabytes costs no copy.
  notes_(Note{base_ + start_, length_, Damage::InvalidBytes, false, "",
              "no character of " + std::string(charset_) + ": written as U+FFFD"});
  length_ = 0;
}

// What a run's characters were, counted from some place to its end.
struct RunTally {
  std::size_t characters = 0;
  std::size_t text = 0;        // characters that read as text
  std::size_t codeQuotes = 0;  // characters that are a quote closing a string literal

  void Add(const RunTally& other) {
    characters += other.characters;
    text += other.text;
    codeQuotes += other.codeQuotes;
  }
};

// A quote that closes a string literal in code: `",` `')` `";` and the like.
// Read as JIS they are symbols of row 2 (↑ is `",`) or Cyrillic.
bool QuoteClosesLiteral(std::string_view text, std::size_t at) {
  if (at + 1 >= text.size() || (text[at] != '"' && text[at] != '\'')) return false;
  const char next = text[at + 1];
  return next == ',' || next == ';' || next == ')' || next == ']' || next == '}';
}

// How a run read: where its last step starts, how it ends, its characters.
struct RunReading {
  RunStep::Kind end = RunStep::Kind::Open;
  bool written = false;    // its UTF-8 is all in the run buffer
  std::size_t last = 0;    // where the step that ends it starts
  std::size_t length = 0;  // from its opening to its end, its closing escape included
  RunTally tally;
};

// A run that failed, followed as the reading goes on: a run of the same form
// that reaches a place of its path, in the same mode, reads on from there as
// it did, so it ends as it did and holds its characters from there on.
struct FailedRun {
  RunCursor cursor;          // on its path, where it was followed to
  std::size_t last = 0;      // where its last step starts
  std::size_t endPos = 0;    // where it ends
  RunStep::Kind end = RunStep::Kind::Open;
  RunTally ahead;            // its characters from the cursor on
};

// Followed to the same place, two failed runs that have not met stand at
// most four bytes apart (the longest step, "^[$B") in one of two modes: a
// few places are enough. Dropping one costs only a reading again.
struct FailedRuns {
  static constexpr std::size_t kMost = 8;
  std::array<FailedRun, kMost> runs;
  std::size_t count = 0;
};

class Repairer {
 public:
  // The text is written to `out`, the notes told to `notes` (none made
  // when it is empty).
  Repairer(std::string_view text, TextOutput& out, const NoteSink& notes, bool knownUtf8 = false)
      : text_(text), bytes_(Bytes(text)), plainUtf8_(knownUtf8 || IsValidUtf8(text)), out_(out), notes_(notes),
        misread_(notes) {
    work_ += text.size();
    if (!plainUtf8_) {
      stretches_.emplace(text);
      work_ += stretches_->read();
    }
    // Repairs only shrink the text; the Japanese charsets grow by half at most.
    out_.Reserve(plainUtf8_ ? text.size() : text.size() + text.size() / 2);
  }

  void Run();
  std::size_t work() const { return work_ + misread_.work(); }

 private:
  std::size_t EmitPlain(std::size_t from, std::size_t to);
  void EmitClean(std::size_t from);
  void NoteStretch(const Stretch& stretch);
  void EmitMixed(std::size_t from, std::size_t to);
  void EmitStray(std::size_t from, std::size_t to);
  std::size_t StrayRunEnd(std::size_t at, std::size_t to) const;
  std::size_t EmitCp932(std::size_t from, std::size_t to);
  void Convert(std::size_t from, std::size_t to, Charset charset);
  bool JoinSplitCharacter(std::size_t lead, std::size_t gap);

  std::size_t RepairAt(std::size_t at);
  std::size_t RepairRun(std::size_t at, EscapeForm form);
  RunReading ReadRun(std::size_t at, EscapeForm form);
  void WriteRun(std::size_t at, EscapeForm form, std::string* result);
  bool Follow(FailedRun& run, std::size_t target, EscapeForm form);
  void KeepFailed(FailedRuns& failed, const FailedRun& run);
  std::size_t RepairWords(std::size_t at);
  std::optional<EncodedWord> NextWord(std::size_t& wordAt, const EncodedWord& word);
  std::size_t GroupLength(std::size_t at, const EncodedWord& first);
  bool EndsLiteral(std::size_t at) const;

  // The start of the line that an encoded word stands in.
  struct Line {
    std::size_t start = 0;
    std::size_t firstWord = 0;  // where its first word starts, after ">" and blanks
    bool header = false;        // it starts with a field name and a colon
    bool comment = false;       // it starts with a comment marker of code
    bool read = false;
  };
  Line LineOf(std::size_t at);
  Line ReadLineStart(std::size_t start);
  std::optional<std::string> ConvertWords(std::string_view bytes, Label label,
                                          const std::string& charset, std::string& out,
                                          std::string& reasons);
  bool Knows(const EncodedWord& word);
  Label LabelFor(const std::string& charset);
  const Converter& ConverterFor(Charset charset);
  const Converter* ConverterNamed(const std::string& charset);
  std::size_t LeaveAlone(std::size_t at, std::size_t length, Damage damage, std::string reason);
  void AddNote(std::size_t at, std::size_t length, Damage damage, bool repaired,
               std::string result, std::string reason);

  std::string_view text_;
  const std::uint8_t* bytes_;
  bool plainUtf8_;  // the text is valid UTF-8: clean stretches are copied whole
  // Otherwise, the charset of each stretch, and the start of the last one noted.
  std::optional<StretchCharsets> stretches_;
  std::size_t stretchNoted_ = std::string_view::npos;
  TextOutput& out_;
  const NoteSink& notes_;
  Misreadings misread_;  // the stage that decoded text passes on its way out
  std::optional<Converter> cp932_, eucJp_;
  static constexpr std::size_t kNamedKept = 16;
  std::map<std::string, std::optional<Converter>> named_;
  // The failed runs of each form but ESC's, followed as the reading goes on.
  std::array<FailedRuns, 4> failed_;
  std::size_t work_ = 0;  // bytes read, each time it reads them
  // The UTF-8 of the run being read, while it is no longer than kRunBuffer.
  static constexpr std::size_t kRunBuffer = 64 * 1024;
  std::string runBuffer_;
  std::string labelName_;       // the charset last looked up, and its label
  Label label_ = LabelOf("");
  std::string wordBytes_, wordText_;  // RepairWords' strings, kept for their room
  // The words of the group being repaired, when it has no more than kKeptWords.
  static constexpr std::size_t kKeptWords = 64;
  std::vector<EncodedWord> group_;
  bool groupKept_ = false;
  Line line_;                   // the line of the last word asked about
  std::size_t lineScanned_ = 0;  // line breaks looked for up to here

};

void Repairer::Run() {
  const std::size_t size = text_.size();
  // Valid UTF-8 is searched for signs and marks in one pass while no mark
  // comes before a sign: most mail has neither, and is then copied whole.
  // After a mark the stage searches its pieces itself.
  bool joint = plainUtf8_;
  for (std::size_t pos = 0; pos < size;) {
    std::size_t sign;
    if (joint) {
      const std::size_t first = FindDamageSignOrMark(bytes_, pos, size);
      if (first == size) {
        EmitClean(pos);
        break;
      }
      sign = FindDamageSign(bytes_, first, size);
      joint = sign == first;
    } else {
      sign = FindDamageSign(bytes_, pos, size);
    }
    work_ += sign - pos + 1;
    // "?$B": the ESC of a kanji run shown as "?".
    if (sign < size && sign > pos && bytes_[sign] == '$' && bytes_[sign - 1] == '?') --sign;
    pos = EmitPlain(pos, sign);
    if (pos > sign || pos == size) continue;  // the sign was the trail byte of a character
    const std::size_t repaired = RepairAt(pos);
    pos = repaired > 0 ? pos + repaired : EmitPlain(pos, pos + 1);
  }
  out_.Finish();
}

// EmitPlain of text_[from, end) when it holds no sign and no mark, with the
// same count of bytes read: the sign search's, the copy's and the stage's.
void Repairer::EmitClean(std::size_t from) {
  const std::size_t size = text_.size();
  work_ += 2 * (size - from) + 1;
  misread_.EmitClean(text_.substr(from), from, out_);
}

// Reads text_[from, to) in the charset of each stretch it crosses; returns
// where that reading ended, past `to` when a character began before it and
// ended after.
std::size_t Repairer::EmitPlain(std::size_t from, std::size_t to) {
  if (from == to) return to;
  work_ += to - from;
  if (plainUtf8_) {
    misread_.Emit(text_.substr(from, to - from), from, out_);
    return to;
  }
  std::size_t at = from;
  while (at < to) {
    const Stretch& stretch = stretches_->At(at, work_);
    if (stretch.start != stretchNoted_) {
      stretchNoted_ = stretch.start;
      NoteStretch(stretch);
    }
    const std::size_t end = std::min(to, stretch.end);
    switch (stretch.reading) {
      case StretchReading::Utf8: EmitMixed(at, end); at = end; break;
      case StretchReading::Cp932: at = EmitCp932(at, end); break;
      case StretchReading::EucJp: Convert(at, end, Charset::EucJp); at = end; break;
    }
  }
  return at;
}

// A stretch read in a Japanese charset that is not the text's own is
// reported, with its first characters.
void Repairer::NoteStretch(const Stretch& stretch) {
  if (!notes_ || stretch.reading == StretchReading::Utf8 || stretch.own) return;
  const Charset charset = stretch.reading == StretchReading::Cp932 ? Charset::Cp932 : Charset::EucJp;
  // Enough bytes for the note's characters, cut after a byte below 0x40,
  // which no character of either charset holds but as itself.
  std::size_t cut = std::min(stretch.end, stretch.start + 4 * kNoteResultCharacters);
  while (cut < stretch.end && cut > stretch.start && bytes_[cut - 1] >= 0x40) --cut;
  if (cut == stretch.start) cut = std::min(stretch.end, stretch.start + 4 * kNoteResultCharacters);
  std::string result;
  TextOutput resultOut(result);
  ConverterFor(charset).Append(text_.substr(stretch.start, cut - stretch.start), resultOut, [](std::size_t) {});
  AddNote(stretch.start, stretch.end - stretch.start, Damage::OtherCharset, true,
          FirstCharacters(result, kNoteResultCharacters),
          "read as " + std::string(StretchReadingName(stretch.reading)));
}

// Writes text_[from, to): its valid UTF-8 as it stands, each run of bytes
// that are no UTF-8 in the charset it fits.
// Where the run of bytes that are no UTF-8 from `at` ends. A CP932
// character whose trail byte is ASCII but no letter (the "{" of 0x96 0x7B)
// belongs to it, so that such a run can read as the Japanese it is; a letter
// after a lead byte stays a letter ("Dr\xF6ge").
std::size_t Repairer::StrayRunEnd(std::size_t at, std::size_t to) const {
  std::size_t end = at + 1;
  std::size_t next = at;  // where the run's next CP932 character starts
  for (;;) {
    while (end < to && bytes_[end] >= 0x80 && Utf8CharLength(bytes_ + end, to - end) == 0) ++end;
    while (next < end) next += IsCp932Lead(bytes_[next]) ? 2 : 1;
    // next == end + 1: the run's last byte leads a pair whose trail is bytes_[end].
    if (next != end + 1 || end >= to) return end;
    const std::uint8_t trail = bytes_[end];
    if (trail < 0x40 || trail > 0x7E || IsAsciiLetter(trail)) return end;
    ++end;
  }
}

void Repairer::EmitMixed(std::size_t from, std::size_t to) {
  std::size_t clean = from, at = from;
  while ((at = SkipAscii(bytes_, at, to)) < to) {
    if (const std::size_t n = Utf8CharLength(bytes_ + at, to - at)) {
      at += n;
      continue;
    }
    const std::size_t end = StrayRunEnd(at, to);
    work_ += end - at;
    misread_.Emit(text_.substr(clean, at - clean), clean, out_);
    EmitStray(at, end);
    clean = at = end;
  }
  misread_.Emit(text_.substr(clean, to - clean), clean, out_);
}

// Writes a run of bytes that are no UTF-8, read in the charset it fits, and
// reports it: read in another charset, or, where no byte of it is a
// character of CP1252 either, as invalid bytes. A run of megabytes is
// written as it is read, its note keeps its first characters.
void Repairer::EmitStray(std::size_t from, std::size_t to) {
  const std::string_view run = text_.substr(from, to - from);
  const StrayCharset charset = StrayCharsetOf(run, from > 0 ? bytes_[from - 1] : ' ',
                                              to < text_.size() ? bytes_[to] : ' ');
  work_ += 2 * run.size();
  std::string result;  // the first characters, for the note
  std::size_t undefined = 0;
  if (charset == StrayCharset::Cp1252) {
    // Written a few kilobytes at a time; the note keeps the characters
    // that start within its first 2 * kNoteResultCharacters bytes.
    std::string written;
    written.reserve(std::min<std::size_t>(run.size(), 4096) * 3);
    for (const char byte : run) {
      const std::string_view character = Cp1252Utf8(static_cast<std::uint8_t>(byte));
      undefined += character == kReplacement;
      if (notes_ && result.size() < 2 * kNoteResultCharacters) result += character;
      written += character;
      if (written.size() >= 4096 * 3) {
        out_.Append(written);
        written.clear();
      }
    }
    out_.Append(written);
  } else {
    // Valid throughout, as StrayCharsetOf found it.
    const Converter& converter = ConverterFor(charset == StrayCharset::Cp932 ? Charset::Cp932 : Charset::EucJp);
    converter.Append(run, out_, [](std::size_t) {});
    TextOutput resultOut(result);
    if (notes_) converter.Append(run.substr(0, 2 * kNoteResultCharacters), resultOut, [](std::size_t) {});
  }
  if (undefined == run.size()) {
    InvalidStretches invalid(from, "UTF-8 or CP1252", notes_);
    for (std::size_t at = from; at < to; ++at) invalid.Add(at - from);
    invalid.Flush();
    return;
  }
  std::string reason = "bytes outside UTF-8 read as ";
  reason += charset == StrayCharset::Cp1252 ? "CP1252" : charset == StrayCharset::Cp932 ? "CP932" : "EUC-JP";
  if (undefined > 0) reason += "; " + std::to_string(undefined) + " bytes of no character, written as U+FFFD";
  AddNote(from, run.size(), Damage::OtherCharset, true, notes_ ? FirstCharacters(result, kNoteResultCharacters) : std::string(),
          std::move(reason));
}

// Writes text_[from, to) read in `charset`, with a note for each stretch of
// bytes that form no character of it.
void Repairer::Convert(std::size_t from, std::size_t to, Charset charset) {
  // The converter runs ahead of the misread stage, which holds a stretch
  // until it is whole: the stage hands on the notes of invalid bytes in
  // order among its own.
  const NoteSink held = notes_ ? NoteSink([this](Note&& note) { misread_.Hold(std::move(note)); }) : NoteSink();
  InvalidStretches invalid(from, CharsetName(charset), held);
  const BadByteSink bad = [&invalid](std::size_t offset) { invalid.Add(offset); };
  TextOutput& decoded = misread_.Begin(from, to, charset, out_);
  if (charset == Charset::Utf8) {
    AppendCheckedUtf8(text_.substr(from, to - from), decoded, bad);
  } else {
    ConverterFor(charset).Append(text_.substr(from, to - from), decoded, bad);
  }
  invalid.Flush();
  misread_.End();
}

std::size_t Repairer::EmitCp932(std::size_t from, std::size_t to) {
  const std::size_t size = text_.size();
  std::size_t stretch = from, at = from;
  while ((at = SkipAscii(bytes_, at, to)) < to) {
    const std::uint8_t byte = bytes_[at];
    const bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    if (!lead || at + 1 == size) {
      ++at;
      continue;
    }
    std::size_t gap = 0;
    if (bytes_[at + 1] == '\n') gap = 1;
    if (bytes_[at + 1] == '\r') gap = at + 2 < size && bytes_[at + 2] == '\n' ? 2 : 1;
    if (gap == 0 || at + 1 + gap >= size) {
      at += 2;  // a character (or a lead byte that iconv replaces with its trail)
      continue;
    }
    Convert(stretch, at, Charset::Cp932);
    if (!JoinSplitCharacter(at, gap)) {
      stretch = at;
      ++at;
      continue;
    }
    at += 2 + gap;
    stretch = at;
  }
  Convert(stretch, at, Charset::Cp932);
  return at;
}

// The Shift_JIS character whose lead byte is at `lead` and whose trail byte
// comes after a line break of `gap` bytes: written whole, if it is one.
bool Repairer::JoinSplitCharacter(std::size_t lead, std::size_t gap) {
  const char pair[2] = {text_[lead], text_[lead + 1 + gap]};
  std::string character;
  TextOutput characterOut(character);
  bool whole = true;
  ConverterFor(Charset::Cp932).Append(std::string_view(pair, 2), characterOut,
                                      [&whole](std::size_t) { whole = false; });
  if (!whole) return false;
  out_.Append(character);
  AddNote(lead, 2 + gap, Damage::SplitCharacter, true, std::move(character), "");
  return true;
}

// Repairs what starts at `at` and returns how many bytes it took, or 0 when
// nothing there is damaged.
std::size_t Repairer::RepairAt(std::size_t at) {
  if (bytes_[at] == '=') return RepairWords(at);
  const std::optional<EscapeForm> form = RunOpening(text_, at);
  return form ? RepairRun(at, *form) : 0;
}

// Follows a failed run on to the first place of its path at or past
// `target`; false when its path ends before.
bool Repairer::Follow(FailedRun& run, std::size_t target, EscapeForm form) {
  while (run.cursor.pos < target && run.cursor.pos < run.last) {
    const std::size_t from = run.cursor.pos;
    const RunStep step = StepRun(text_, form, run.cursor);
    work_ += step.length;
    if (step.kind == RunStep::Kind::Character) {
      --run.ahead.characters;
      run.ahead.text -= step.text;
      run.ahead.codeQuotes -= QuoteClosesLiteral(text_, from);
    }
  }
  return run.cursor.pos >= target;
}

// Reads the run that opens at `at` without writing it: as far as its end, or
// until it meets the path of a run of its form that failed, whose end is
// then its own. The UTF-8 of a run read to its end within kRunBuffer bytes
// is left in runBuffer_.
RunReading Repairer::ReadRun(std::size_t at, EscapeForm form) {
  RunCursor cursor = OpenRun(text_, at, form);
  work_ += cursor.pos - at;
  FailedRuns& failed = failed_[static_cast<std::size_t>(form)];
  // The kept runs followed to here for good: later openings lie further on.
  // Two that have met go on as one.
  std::size_t alive = 0;
  for (std::size_t i = 0; i < failed.count; ++i) {
    if (!Follow(failed.runs[i], cursor.pos, form)) continue;
    bool met = false;
    for (std::size_t j = 0; j < alive && !met; ++j) met = failed.runs[j].cursor == failed.runs[i].cursor;
    if (!met) failed.runs[alive++] = failed.runs[i];
  }
  failed.count = alive;
  RunReading reading;
  runBuffer_.clear();
  for (std::size_t i = 0; i < failed.count; ++i) {
    const FailedRun& other = failed.runs[i];
    if (other.cursor != cursor) continue;
    // Opened on a failed run's path: "$B$B$B..." costs one reading.
    reading.end = other.end;
    reading.last = other.last;
    reading.length = other.endPos - at;
    reading.tally = other.ahead;
    return reading;
  }
  FailedRuns ahead;  // followed on beside this run, copies
  ahead.count = failed.count;
  std::copy_n(failed.runs.begin(), failed.count, ahead.runs.begin());
  bool buffered = true;
  for (;;) {
    for (std::size_t i = 0; i < ahead.count;) {
      FailedRun& other = ahead.runs[i];
      if (!Follow(other, cursor.pos, form)) {
        other = ahead.runs[--ahead.count];  // its path has ended
        continue;
      }
      if (other.cursor != cursor) {
        ++i;
        continue;
      }
      reading.end = other.end;
      reading.last = other.last;
      reading.length = other.endPos - at;
      reading.tally.Add(other.ahead);
      return reading;
    }
    const std::size_t from = cursor.pos;
    const RunStep step = StepRun(text_, form, cursor);
    work_ += step.length + 1;
    if (step.kind == RunStep::Kind::Character) {
      ++reading.tally.characters;
      reading.tally.text += step.text;
      reading.tally.codeQuotes += QuoteClosesLiteral(text_, from);
      // The UTF-8 of a run of a usual length is kept as it is read, so that
      // a repair need not read it again; a longer one is read again.
      if (buffered) AppendCodePoint(step.code, runBuffer_);
      buffered = buffered && runBuffer_.size() < kRunBuffer;
    } else if (step.kind != RunStep::Kind::Switch) {
      reading.end = step.kind;
      reading.last = from;
      reading.length = cursor.pos - at;
      reading.written = buffered;
      return reading;
    }
  }
}

// Writes the run that opens at `at`, read as ReadRun read it, and the first
// characters of it to `result` when a note wants them.
void Repairer::WriteRun(std::size_t at, EscapeForm form, std::string* result) {
  RunCursor cursor = OpenRun(text_, at, form);
  std::string character;
  std::size_t noted = 0;
  for (;;) {
    const RunStep step = StepRun(text_, form, cursor);
    work_ += step.length + 1;
    if (step.kind == RunStep::Kind::Switch) continue;
    if (step.kind != RunStep::Kind::Character) return;
    character.clear();
    AppendCodePoint(step.code, character);
    out_.Append(character);
    if (result != nullptr && noted++ < kNoteResultCharacters) *result += character;
  }
}

void Repairer::KeepFailed(FailedRuns& failed, const FailedRun& run) {
  for (std::size_t i = 0; i < failed.count; ++i) {
    if (failed.runs[i].cursor == run.cursor) return;  // the same path
  }
  if (failed.count == FailedRuns::kMost) {
    std::move(failed.runs.begin() + 1, failed.runs.end(), failed.runs.begin());
    --failed.count;
  }
  failed.runs[failed.count++] = run;
}

std::size_t Repairer::RepairRun(std::size_t at, EscapeForm form) {
  const RunReading run = ReadRun(at, form);
  const std::size_t end = at + run.length;
  // A run left open by the end of its line or text lost only its last escape.
  const bool lineEnds = end == text_.size() || bytes_[end] == '\n' || bytes_[end] == '\r';
  bool whole = run.tally.characters > 0 &&
               (run.end == RunStep::Kind::Closed || (run.end == RunStep::Kind::Open && lineEnds));
  if (form == EscapeForm::Esc && !whole) {
    // Only the ESC byte itself is a sure sign; "^[", "$B" and "?$B" are
    // common in prose and in code, and there a run that fails is no run.
    return LeaveAlone(at, run.length, Damage::JisRun,
                      std::string(run.end == RunStep::Kind::NoCharacter ? kNoCharacters : kRunWithoutEnd));
  }
  if (form != EscapeForm::Esc) {
    // Without ESC, code is what a run must not be taken for: it holds text
    // (kana, kanji, full-width forms) and no quote that ends a literal.
    whole = whole && run.tally.text > 0 && run.tally.codeQuotes == 0 && !QuoteClosesLiteral(text_, end);
  }
  const bool marked = form == EscapeForm::Esc || form == EscapeForm::Caret;
  if (!whole || (!marked && run.end != RunStep::Kind::Closed)) {
    KeepFailed(failed_[static_cast<std::size_t>(form)],
               FailedRun{OpenRun(text_, at, form), run.last, end, run.end, run.tally});
    return 0;
  }
  std::string result;
  if (run.written) {
    out_.Append(runBuffer_);
    if (notes_) result = FirstCharacters(runBuffer_, kNoteResultCharacters);
  } else {
    WriteRun(at, form, notes_ ? &result : nullptr);
  }
  AddNote(at, run.length, Damage::JisRun, true, std::move(result),
          run.end == RunStep::Kind::Open ? std::string(kRunWithoutEnd) : "");
  return run.length;
}

std::size_t Repairer::RepairWords(std::size_t at) {
  const std::optional<EncodedWord> first = ParseEncodedWord(text_, at, work_);
  if (!first) return 0;
  const Line line = LineOf(at);
  // "=?...?=" after "#" or "//" is an example in a comment, and one before
  // `",` or `')` is the end of a string literal: not a header.
  if (line.comment || EndsLiteral(at + first->length)) return 0;
  if (!Knows(*first)) {
    return LeaveAlone(at, first->length, Damage::EncodedWord, "unknown charset " + first->charset);
  }
  const std::size_t length = GroupLength(at, *first);
  if (EndsLiteral(at + length)) return 0;
  if (length > kMaxWordGroup) {
    return LeaveAlone(at, length, Damage::EncodedWord,
                      "encoded words longer than any header (" + std::to_string(length) + " bytes)");
  }
  // The group's bytes and its UTF-8, in strings kept from group to group.
  std::string& out = wordText_;
  std::string& bytes = wordBytes_;
  out.clear();
  std::string reasons;
  bool cut = false;
  // The bytes of adjacent words of one charset are joined before they are
  // converted: a character or a kanji run may be split between two words.
  std::size_t wordAt = at, index = 0;
  // The group's next word: kept, or read again.
  const auto next = [&](const EncodedWord& word) -> std::optional<EncodedWord> {
    if (groupKept_) return ++index < group_.size() ? std::optional<EncodedWord>(group_[index]) : std::nullopt;
    return NextWord(wordAt, word);
  };
  for (std::optional<EncodedWord> word = *first; word;) {
    const std::string charset = word->charset;
    bytes.clear();
    for (; word && word->charset == charset; word = next(*word)) {
      if (DecodePayload(text_, *word, bytes)) AddReason(reasons, kBadPadding);
      work_ += word->payloadLength;
      AddWordDamage(*word, reasons);
      if (!word->complete) {
        AddReason(reasons, kWithoutEnd);
        cut = true;
      }
    }
    if (const auto fault = ConvertWords(bytes, LabelFor(charset), charset, out, reasons)) {
      return LeaveAlone(at, length, Damage::EncodedWord, *fault);
    }
  }
  // Nothing is lost: words that give nothing, or only what a cut made of a
  // character, stay as they came.
  if (out.empty() || (cut && OnlyReplacements(out))) {
    return LeaveAlone(at, length, Damage::EncodedWord, "encoded words that hold no character");
  }
  // Plain ASCII is what examples of the notation hold, in prose and code: a
  // mailer encodes it only beside what needs it. Such words are decoded only
  // where a header would hold them.
  if (!line.header && line.firstWord != at && IsAscii(out)) return 0;
  // No header holds control characters: decoded, they would reach a terminal
  // as escape sequences or a mail as header lines of their own.
  if (const std::size_t controls = ReplaceControlCharacters(out)) {
    AddReason(reasons, std::to_string(controls) + " control characters, written as U+FFFD");
  }
  out_.Append(out);
  AddNote(at, length, Damage::EncodedWord, true, notes_ ? FirstCharacters(out, kNoteResultCharacters) : std::string(),
          std::move(reasons));
  return length;
}

// Whether a string literal of code ends at `at`, after blanks.
bool Repairer::EndsLiteral(std::size_t at) const {
  while (at < text_.size() && (bytes_[at] == ' ' || bytes_[at] == '\t')) ++at;
  return QuoteClosesLiteral(text_, at);
}

// The next known word of the group whose last word is `word` at `wordAt`,
// with only white space between; `wordAt` moves to it.
std::optional<EncodedWord> Repairer::NextWord(std::size_t& wordAt, const EncodedWord& word) {
  if (!word.complete) return std::nullopt;
  const std::size_t end = wordAt + word.length;
  const std::size_t space = SpaceBetweenWords(text_, end);
  work_ += space;
  if (space == 0) return std::nullopt;
  std::optional<EncodedWord> next = ParseEncodedWord(text_, end + space, work_);
  if (!next || !Knows(*next)) return std::nullopt;
  wordAt = end + space;
  return next;
}

// How far the group of words that starts with `first` at `at` goes, read
// without decoding it.
// The words of a usual group are kept in group_, so that they are read once;
// groupKept_ says whether all of them are.
std::size_t Repairer::GroupLength(std::size_t at, const EncodedWord& first) {
  std::size_t wordAt = at, end = at + first.length;
  group_.clear();
  group_.push_back(first);
  groupKept_ = true;
  for (std::optional<EncodedWord> word = first; (word = NextWord(wordAt, *word));) {
    end = wordAt + word->length;
    if (group_.size() < kKeptWords) {
      group_.push_back(*word);
    } else {
      groupKept_ = false;
    }
  }
  return end - at;
}

// The line that holds `at`, looked at once: RepairWords asks of positions
// in increasing order, so the text is read for line breaks at most once.
Repairer::Line Repairer::LineOf(std::size_t at) {
  // From `at` back to the last line break, but not again over what was
  // looked at for an earlier word.
  for (std::size_t pos = at; pos > lineScanned_; --pos) {
    if (bytes_[pos - 1] == '\n' || bytes_[pos - 1] == '\r') {
      line_ = Line{};
      line_.start = pos;
      break;
    }
  }
  work_ += at - lineScanned_ + 1;
  lineScanned_ = at;
  if (!line_.read) {
    line_ = ReadLineStart(line_.start);
    line_.read = true;
  }
  return line_;
}

// What the line that starts at `start` begins with: ">" of a quoted reply
// and blanks skipped, a field name and a colon, a comment marker, or a word.
Repairer::Line Repairer::ReadLineStart(std::size_t start) {
  Line line;
  line.start = start;
  std::size_t pos = start;
  const std::size_t size = text_.size();
  while (pos < size && (bytes_[pos] == '>' || bytes_[pos] == ' ' || bytes_[pos] == '\t')) ++pos;
  line.firstWord = pos;
  const std::string_view rest = text_.substr(pos, 3);
  line.comment = rest.starts_with("#") || rest.starts_with("//") || rest.starts_with("/*") ||
                 rest.starts_with("* ") || rest == "*";
  // A field name: letters, digits and "-", at most 76 of them, then ":".
  std::size_t name = pos;
  while (name < size && name - pos < 77 &&
         (IsFieldNameByte(bytes_[name]))) {
    ++name;
  }
  line.header = name > pos && name < size && bytes_[name] == ':';
  work_ += name - start;
  return line;
}

// Appends the UTF-8 of a word's bytes, read in their label whenever they
// are valid in it, whatever the charset. Bytes that the label cannot have
// (8-bit bytes in ISO-2022-JP, invalid UTF-8, bytes of no character of the
// label, or C1 controls, which no header holds: Shift_JIS lead bytes read in
// ISO-8859-1) are read in the Japanese charset they fit, when one fits them
// all. Returns why they cannot be read, if so.
std::optional<std::string> Repairer::ConvertWords(std::string_view bytes, Label label,
                                                  const std::string& charset, std::string& out,
                                                  std::string& reasons) {
  const bool eightBit = HasHighBytes(bytes);
  if (label == Label::Jis && !eightBit) return DecodeIso2022Jp(bytes, out);
  std::optional<Charset> own;
  if (label == Label::Utf8) own = Charset::Utf8;
  if (label == Label::Cp932) own = Charset::Cp932;
  if (label == Label::EucJp) own = Charset::EucJp;
  // The label's own reading, kept for when no other charset fits better.
  std::string labelled;
  std::size_t bad = 0, outside = 0;
  bool fits = label != Label::Jis;
  if (eightBit && own) {
    fits = CountErrors(bytes, *own) == 0;
  } else if (label == Label::Other) {
    TextOutput labelledOut(labelled);
    outside = ConverterNamed(charset)->Append(bytes, labelledOut, [&bad](std::size_t) { ++bad; });
    fits = bad == 0 && outside == 0 && !HasC1Controls(labelled);
  }
  if (eightBit && !fits) {
    const Charset guess = GuessCharset(bytes);
    if (CountErrors(bytes, guess) == 0 && guess != own) {
      AddReason(reasons, "bytes in " + std::string(CharsetName(guess)) + ", not " + charset);
      own = guess;
      labelled.clear();
      bad = outside = 0;
    } else if (label == Label::Jis) {
      // ISO-2022-JP whose 8-bit bytes fit no charset is left alone, as a
      // 7-bit word that does not decode is.
      return DecodeIso2022Jp(bytes, out);
    }
  }
  const BadByteSink countBad = [&bad](std::size_t) { ++bad; };
  TextOutput wordOut(out);
  if (own == Charset::Utf8) {
    AppendCheckedUtf8(bytes, wordOut, countBad);
  } else if (own) {
    outside = ConverterFor(*own).Append(bytes, wordOut, countBad);
  } else {
    out += labelled;
  }
  if (bad > 0) {
    AddReason(reasons, std::to_string(bad) + " bytes that are no character of " + charset +
                           ", written as U+FFFD");
  }
  if (outside > 0) {
    AddReason(reasons, std::to_string(outside) + " characters outside Unicode, written as U+FFFD");
  }
  return std::nullopt;
}

// The label of `charset`, looked up once for a run of words of one charset.
Label Repairer::LabelFor(const std::string& charset) {
  if (charset != labelName_) {
    labelName_ = charset;
    label_ = LabelOf(charset);
  }
  return label_;
}

bool Repairer::Knows(const EncodedWord& word) {
  return LabelFor(word.charset) != Label::Other || ConverterNamed(word.charset) != nullptr;
}

const Converter& Repairer::ConverterFor(Charset charset) {
  std::optional<Converter>& converter = charset == Charset::EucJp ? eucJp_ : cp932_;
  if (!converter) converter = OpenCharset(charset);
  return *converter;
}

const Converter* Repairer::ConverterNamed(const std::string& charset) {
  auto found = named_.find(charset);
  if (found == named_.end()) {
    // A text may name a million charsets: only the last few are kept.
    if (named_.size() == kNamedKept) named_.clear();
    found = named_.emplace(charset, Converter::Open(charset)).first;
  }
  return found->second ? &*found->second : nullptr;
}

// Writes text_[at, at + length) as plain text and notes why it stays.
std::size_t Repairer::LeaveAlone(std::size_t at, std::size_t length, Damage damage,
                                 std::string reason) {
  AddNote(at, length, damage, false, "", std::move(reason));
  return EmitPlain(at, at + length) - at;
}

void Repairer::AddNote(std::size_t at, std::size_t length, Damage damage, bool repaired,
                       std::string result, std::string reason) {
  if (notes_) notes_(Note{at, length, damage, repaired, std::move(result), std::move(reason)});
}

}  // namespace

std::size_t RepairPlainText(std::string_view text, TextOutput& out, const NoteSink& notes, bool knownUtf8) {
  Repairer repairer(text, out, notes, knownUtf8);
  repairer.Run();
  return repairer.work();
}

Repaired RepairText(std::string_view text) {
  Repaired repaired;
  TextOutput out(repaired.text);
  const NoteSink notes = [&repaired](Note&& note) { repaired.notes.push_back(std::move(note)); };
  RepairMailText(text, out, notes);
  return repaired;
}

std::size_t CountRepairWork(std::string_view text) {
  std::string whole;
  TextOutput out(whole);
  const NoteSink notes = [](Note&&) {};
  return RepairMailText(text, out, notes);
}

void RepairTextStreamed(std::string_view text, const std::function<void(std::string_view)>& textSink,
                        const std::function<void(const Note&)>& noteSink, std::size_t blockSize) {
  TextOutput out(blockSize, textSink);
  NoteSink notes;
  if (noteSink) notes = [&noteSink](Note&& note) { noteSink(note); };
  RepairMailText(text, out, notes);
}

std::string_view DamageName(Damage damage) {
  switch (damage) {
    case Damage::EncodedWord: return "encoded word";
    case Damage::JisRun: return "JIS run";
    case Damage::SplitCharacter: return "split character";
    case Damage::InvalidBytes: return "invalid bytes";
    case Damage::OtherCharset: return "text in another charset";
    case Damage::Body: return "mail body";
    case Damage::Parameter: return "encoded parameter";
    case Damage::MisreadText: return "misread text";
  }
  return "";
}

}  // namespace kotonami::repair
