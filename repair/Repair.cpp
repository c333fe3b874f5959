#include "Repair.h"

#include <functional>
#include <map>
#include <optional>
#include <queue>
#include <vector>

#include "Blocks.h"
#include "Charsets.h"
#include "EncodedWords.h"
#include "JisRuns.h"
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

bool HasHighBytes(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// Adjacent encoded words, the white space between them left out.
struct WordGroup {
  std::vector<EncodedWord> words;
  std::size_t length = 0;
};

// Notes are moved on, not copied: RepairText keeps them all.
using NoteSink = std::function<void(Note&&)>;

// Gathers the bytes that form no character, told one at a time, into one
// note for each stretch of adjacent ones; Flush notes the last stretch.
class InvalidStretches {
 public:
  InvalidStretches(std::size_t base, Charset charset, const NoteSink& notes)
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
  Charset charset_;
  const NoteSink& notes_;
  std::size_t start_ = 0, length_ = 0;
};

void InvalidStretches::Flush() {
  if (length_ == 0 || !notes_) return;
  // Not repaired, so no result, as for any stretch left alone: the reason
  // says what took its place, and a stretch of megabytes costs no copy.
  notes_(Note{base_ + start_, length_, Damage::InvalidBytes, false, "",
              "no character of " + std::string(CharsetName(charset_)) + ": written as U+FFFD"});
  length_ = 0;
}

class Repairer {
 public:
  // The text is written to `out`, the notes told to `notes` (none made
  // when it is empty).
  Repairer(std::string_view text, TextOutput& out, const NoteSink& notes)
      : text_(text), bytes_(Bytes(text)), plainUtf8_(IsValidUtf8(text)),
        charset_(plainUtf8_ ? Charset::Utf8 : GuessCharset(text)), out_(out), notes_(notes) {
    // Repairs only shrink the text; other charsets grow by half at most.
    out_.Reserve(charset_ == Charset::Utf8 ? text.size() : text.size() + text.size() / 2);
  }

  void Run();

 private:
  std::size_t EmitPlain(std::size_t from, std::size_t to);
  std::size_t EmitCp932(std::size_t from, std::size_t to);
  void Convert(std::size_t from, std::size_t to, Charset charset);
  bool JoinSplitCharacter(std::size_t lead, std::size_t gap);

  std::size_t RepairAt(std::size_t at);
  std::size_t RepairRun(std::size_t at, EscapeForm form);
  bool IsFailedOpening(std::size_t at);
  void MarkFailedOpenings(const JisRun& run);
  std::size_t RepairWords(std::size_t at);
  WordGroup ReadWordGroup(std::size_t at, EncodedWord first);
  std::optional<std::string> ConvertWords(std::string_view bytes, Label label,
                                          const std::string& charset, std::string& out,
                                          std::string& reasons);
  bool Knows(const EncodedWord& word);
  const Converter& ConverterFor(Charset charset);
  const Converter* ConverterNamed(const std::string& charset);
  std::size_t LeaveAlone(std::size_t at, std::size_t length, Damage damage, std::string reason);
  void AddNote(std::size_t at, std::size_t length, Damage damage, bool repaired,
               std::string result, std::string reason);

  std::string_view text_;
  const std::uint8_t* bytes_;
  bool plainUtf8_;  // the text is valid UTF-8: clean stretches are copied whole
  Charset charset_;
  TextOutput& out_;
  const NoteSink& notes_;
  std::optional<Converter> cp932_, eucJp_;
  std::map<std::string, std::optional<Converter>> named_;
  // Openings ahead that would fail as a run already read failed, nearest
  // first; those behind the reading are dropped as it passes them.
  std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> failedOpenings_;
};

void Repairer::Run() {
  const std::size_t size = text_.size();
  for (std::size_t pos = 0; pos < size;) {
    std::size_t sign = FindDamageSign(bytes_, pos, size);
    // "?$B": the ESC of a kanji run shown as "?".
    if (sign < size && sign > pos && bytes_[sign] == '$' && bytes_[sign - 1] == '?') --sign;
    pos = EmitPlain(pos, sign);
    if (pos > sign || pos == size) continue;  // the sign was the trail byte of a character
    const std::size_t repaired = RepairAt(pos);
    pos = repaired > 0 ? pos + repaired : EmitPlain(pos, pos + 1);
  }
  out_.Finish();
}

// Reads text_[from, to) in the text's charset; returns where that reading
// ended, past `to` when a character began before it and ended after.
std::size_t Repairer::EmitPlain(std::size_t from, std::size_t to) {
  if (from == to) return to;
  if (plainUtf8_) {
    out_.Append(text_.substr(from, to - from));
    return to;
  }
  if (charset_ == Charset::Cp932) return EmitCp932(from, to);
  Convert(from, to, charset_);
  return to;
}

// Writes text_[from, to) read in `charset`, with a note for each stretch of
// bytes that form no character of it.
void Repairer::Convert(std::size_t from, std::size_t to, Charset charset) {
  InvalidStretches invalid(from, charset, notes_);
  const BadByteSink bad = [&invalid](std::size_t offset) { invalid.Add(offset); };
  if (charset == Charset::Utf8) {
    AppendCheckedUtf8(text_.substr(from, to - from), out_, bad);
  } else {
    ConverterFor(charset).Append(text_.substr(from, to - from), out_, bad);
  }
  invalid.Flush();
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
  if (IsFailedOpening(at)) return 0;
  const std::optional<EscapeForm> form = RunOpening(text_, at);
  return form ? RepairRun(at, *form) : 0;
}

// A run that is no run leaves its text to be read again from its next byte
// on: the openings inside it that would fail the same way are marked, so
// that "$B$B$B..." costs one reading and not one for each "$B".
void Repairer::MarkFailedOpenings(const JisRun& run) {
  for (const std::size_t opening : run.openingsInside) failedOpenings_.push(opening);
}

// RepairAt asks of positions in increasing order only.
bool Repairer::IsFailedOpening(std::size_t at) {
  while (!failedOpenings_.empty() && failedOpenings_.top() < at) failedOpenings_.pop();
  return !failedOpenings_.empty() && failedOpenings_.top() == at;
}

std::size_t Repairer::RepairRun(std::size_t at, EscapeForm form) {
  JisRun run = DecodeJisRun(text_, at, form);
  const std::size_t end = at + run.length;
  // A run left open by the end of its line or text lost only its last escape.
  const bool lineEnds = end == text_.size() || bytes_[end] == '\n' || bytes_[end] == '\r';
  const bool whole = run.characters > 0 &&
                     (run.end == JisRun::End::Closed || (run.end == JisRun::End::Open && lineEnds));
  if (form == EscapeForm::Esc && !whole) {
    // Only the ESC byte itself is a sure sign; "^[", "$B" and "?$B" are
    // common in prose and in code, and there a run that fails is no run.
    return LeaveAlone(at, run.length, Damage::JisRun,
                      std::string(run.end == JisRun::End::NoCharacter ? kNoCharacters : kRunWithoutEnd));
  }
  const bool marked = form == EscapeForm::Esc || form == EscapeForm::Caret;
  if (!whole || (!marked && run.end != JisRun::End::Closed)) {
    MarkFailedOpenings(run);
    return 0;
  }
  out_.Append(run.utf8);
  AddNote(at, run.length, Damage::JisRun, true, std::move(run.utf8),
          run.end == JisRun::End::Open ? std::string(kRunWithoutEnd) : "");
  return run.length;
}

std::size_t Repairer::RepairWords(std::size_t at) {
  const std::optional<EncodedWord> first = ParseEncodedWord(text_, at);
  if (!first) return 0;
  if (!Knows(*first)) {
    return LeaveAlone(at, first->length, Damage::EncodedWord, "unknown charset " + first->charset);
  }
  const WordGroup group = ReadWordGroup(at, *first);
  std::string out, reasons;
  // The bytes of adjacent words of one charset are joined before they are
  // converted: a character or a kanji run may be split between two words.
  for (std::size_t i = 0; i < group.words.size();) {
    const EncodedWord& word = group.words[i];
    std::string bytes;
    std::size_t j = i;
    for (; j < group.words.size() && group.words[j].charset == word.charset; ++j) {
      bytes += group.words[j].bytes;
      if (!group.words[j].complete) AddReason(reasons, kWithoutEnd);
      if (group.words[j].badPadding) AddReason(reasons, kBadPadding);
    }
    if (const auto fault = ConvertWords(bytes, LabelOf(word.charset), word.charset, out, reasons)) {
      return LeaveAlone(at, group.length, Damage::EncodedWord, *fault);
    }
    i = j;
  }
  // No header holds control characters: decoded, they would reach a terminal
  // as escape sequences or a mail as header lines of their own.
  if (const std::size_t controls = ReplaceControlCharacters(out)) {
    AddReason(reasons, std::to_string(controls) + " control characters, written as U+FFFD");
  }
  out_.Append(out);
  AddNote(at, group.length, Damage::EncodedWord, true, std::move(out), std::move(reasons));
  return group.length;
}

// The word `first` at `at` and the known words after it with only white
// space between.
WordGroup Repairer::ReadWordGroup(std::size_t at, EncodedWord first) {
  WordGroup group;
  std::size_t end = at;
  for (std::optional<EncodedWord> word = std::move(first); word;) {
    end += word->length;
    const bool complete = word->complete;
    group.words.push_back(std::move(*word));
    if (!complete) break;
    const std::size_t space = SpaceBetweenWords(text_, end);
    if (space == 0) break;
    word = ParseEncodedWord(text_, end + space);
    if (!word || !Knows(*word)) break;
    end += space;
  }
  group.length = end - at;
  return group;
}

// Appends the UTF-8 of a word's bytes, read by their label unless they
// plainly are in another charset. Returns why they cannot be read, if so.
std::optional<std::string> Repairer::ConvertWords(std::string_view bytes, Label label,
                                                  const std::string& charset, std::string& out,
                                                  std::string& reasons) {
  std::size_t bad = 0;
  const BadByteSink countBad = [&bad](std::size_t) { ++bad; };
  TextOutput wordOut(out);
  const bool eightBit = HasHighBytes(bytes);
  if (label == Label::Jis && !eightBit) return DecodeIso2022Jp(bytes, out);
  // Bytes that the label cannot have (8-bit bytes in ISO-2022-JP, invalid
  // UTF-8...) are read in the charset they fit, when one fits them all.
  std::optional<Charset> own;
  if (label == Label::Utf8) own = Charset::Utf8;
  if (label == Label::Cp932) own = Charset::Cp932;
  if (label == Label::EucJp) own = Charset::EucJp;
  if (eightBit && (!own || CountErrors(bytes, *own) > 0)) {
    const Charset guess = GuessCharset(bytes);
    if (CountErrors(bytes, guess) == 0 && guess != own) {
      AddReason(reasons, "bytes in " + std::string(CharsetName(guess)) + ", not " + charset);
      own = guess;
    }
  }
  // ISO-2022-JP whose 8-bit bytes fit no charset is left alone, as a 7-bit
  // word that does not decode is.
  if (label == Label::Jis && !own) return DecodeIso2022Jp(bytes, out);
  std::size_t outside = 0;  // characters the converter gave that Unicode has not
  if (own == Charset::Utf8) {
    AppendCheckedUtf8(bytes, wordOut, countBad);
  } else if (own) {
    outside = ConverterFor(*own).Append(bytes, wordOut, countBad);
  } else {
    outside = ConverterNamed(charset)->Append(bytes, wordOut, countBad);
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

bool Repairer::Knows(const EncodedWord& word) {
  return LabelOf(word.charset) != Label::Other || ConverterNamed(word.charset) != nullptr;
}

const Converter& Repairer::ConverterFor(Charset charset) {
  std::optional<Converter>& converter = charset == Charset::EucJp ? eucJp_ : cp932_;
  if (!converter) converter = OpenCharset(charset);
  return *converter;
}

const Converter* Repairer::ConverterNamed(const std::string& charset) {
  auto found = named_.find(charset);
  if (found == named_.end()) found = named_.emplace(charset, Converter::Open(charset)).first;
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

Repaired RepairText(std::string_view text) {
  Repaired repaired;
  TextOutput out(repaired.text);
  const NoteSink notes = [&repaired](Note&& note) { repaired.notes.push_back(std::move(note)); };
  Repairer(text, out, notes).Run();
  return repaired;
}

void RepairTextStreamed(std::string_view text, const std::function<void(std::string_view)>& textSink,
                        const std::function<void(const Note&)>& noteSink, std::size_t blockSize) {
  TextOutput out(blockSize, textSink);
  NoteSink notes;
  if (noteSink) notes = [&noteSink](Note&& note) { noteSink(note); };
  Repairer(text, out, notes).Run();
}

std::string_view DamageName(Damage damage) {
  switch (damage) {
    case Damage::EncodedWord: return "encoded word";
    case Damage::JisRun: return "JIS run";
    case Damage::SplitCharacter: return "split character";
    case Damage::InvalidBytes: return "invalid bytes";
  }
  return "";
}

}  // namespace kotonami::repair
