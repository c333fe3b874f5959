#include "MailRepair.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Charsets.h"
#include "JisRuns.h"
#include "MailStructure.h"

namespace kotonami::repair {
namespace {

// A decoded body is read in chunks of this size, each ending at a line
// break where one is: the repair holds a chunk and its UTF-8, not the body.
constexpr std::size_t kBodyChunk = 1 << 20;

// How a charset label is read: the Japanese ones as the rest of the repair
// reads them (CP932 for Shift_JIS, the JIS table for ISO-2022-JP), Latin-1
// by its own arithmetic, the rest through iconv.
enum class LabelKind { None, Ascii, Utf8, Latin1, Jis, Cp932, EucJp, Other };

LabelKind KindOf(const std::string& label) {
  static const std::map<std::string_view, LabelKind> known = {
      {"us-ascii", LabelKind::Ascii},      {"ascii", LabelKind::Ascii},
      {"ansi_x3.4-1968", LabelKind::Ascii}, {"utf-8", LabelKind::Utf8},
      {"utf8", LabelKind::Utf8},           {"iso-8859-1", LabelKind::Latin1},
      {"latin1", LabelKind::Latin1},       {"iso-2022-jp", LabelKind::Jis},
      {"csiso2022jp", LabelKind::Jis},     {"iso-2022-jp-ms", LabelKind::Jis},
      {"shift_jis", LabelKind::Cp932},     {"shift-jis", LabelKind::Cp932},
      {"sjis", LabelKind::Cp932},          {"x-sjis", LabelKind::Cp932},
      {"cp932", LabelKind::Cp932},         {"ms932", LabelKind::Cp932},
      {"windows-31j", LabelKind::Cp932},   {"csshiftjis", LabelKind::Cp932},
      {"euc-jp", LabelKind::EucJp},        {"eucjp", LabelKind::EucJp},
      {"x-euc-jp", LabelKind::EucJp},      {"cseucpkdfmtjapanese", LabelKind::EucJp},
  };
  if (label.empty()) return LabelKind::None;
  const auto found = known.find(label);
  return found == known.end() ? LabelKind::Other : found->second;
}

// Appends the UTF-8 of ISO-8859-1 `bytes`: each byte is the code point of
// its value (0x80-0x9F the C1 controls, as iconv reads them), two bytes of
// UTF-8 from 0x80 on.
void AppendLatin1(std::string_view bytes, std::string& utf8) {
  const std::size_t start = utf8.size();
  utf8.resize(start + 2 * bytes.size());
  char* to = utf8.data() + start;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      *to++ = c;
      continue;
    }
    *to++ = static_cast<char>(0xC0 | byte >> 6);
    *to++ = static_cast<char>(0x80 | (byte & 0x3F));
  }
  utf8.resize(static_cast<std::size_t>(to - utf8.data()));
}

// Reads bytes in the charset their label names, with converters opened
// once for each repair.
class LabelReader {
 public:
  // Whether `bytes` are all characters of `label`; if so and their UTF-8 is
  // not the bytes themselves, it is appended to `utf8` and `converted` set.
  bool Read(std::string_view bytes, const std::string& label, std::string& utf8, bool& converted);
  // The converter of one of the repair's own charsets.
  const Converter& Own(Charset charset);

 private:
  bool ReadNamed(std::string_view bytes, const std::string& label, std::string& utf8);
  static constexpr std::size_t kNamedKept = 16;
  std::optional<Converter> cp932_, eucJp_;
  std::map<std::string, std::optional<Converter>> named_;
};

bool LabelReader::Read(std::string_view bytes, const std::string& label, std::string& utf8,
                       bool& converted) {
  converted = false;
  const std::size_t before = utf8.size();
  bool held = false;
  switch (KindOf(label)) {
    case LabelKind::None: return false;
    case LabelKind::Ascii: return IsAscii(bytes);
    case LabelKind::Utf8: return IsValidUtf8(bytes);
    case LabelKind::Latin1:
      // Every byte is a character of Latin-1.
      AppendLatin1(bytes, utf8);
      held = true;
      break;
    case LabelKind::Jis:
      // The JIS table first (NEC and IBM rows as mailers send them), then
      // iconv for the escapes of ISO-2022-JP-2 and the like.
      held = !DecodeIso2022Jp(bytes, utf8).has_value();
      if (!held) utf8.resize(before);
      held = held || ReadNamed(bytes, label, utf8);
      break;
    case LabelKind::Cp932:
    case LabelKind::EucJp: {
      std::size_t bad = 0;
      TextOutput out(utf8);
      const Charset charset = KindOf(label) == LabelKind::Cp932 ? Charset::Cp932 : Charset::EucJp;
      bad += Own(charset).Append(bytes, out, [&bad](std::size_t) { ++bad; });
      held = bad == 0;
      break;
    }
    case LabelKind::Other: held = ReadNamed(bytes, label, utf8); break;
  }
  if (!held) utf8.resize(before);
  converted = held;
  return held;
}

bool LabelReader::ReadNamed(std::string_view bytes, const std::string& label, std::string& utf8) {
  auto found = named_.find(label);
  if (found == named_.end()) {
    // A mailbox may name many charsets: only the last few are kept open.
    if (named_.size() == kNamedKept) named_.clear();
    found = named_.emplace(label, Converter::Open(label)).first;
  }
  if (!found->second) return false;
  const std::size_t before = utf8.size();
  std::size_t bad = 0;
  TextOutput out(utf8);
  bad += found->second->Append(bytes, out, [&bad](std::size_t) { ++bad; });
  if (bad == 0) return true;
  utf8.resize(before);
  return false;
}

const Converter& LabelReader::Own(Charset charset) {
  std::optional<Converter>& converter = charset == Charset::EucJp ? eucJp_ : cp932_;
  if (!converter) converter = OpenCharset(charset);
  return *converter;
}

std::string WrongLabel(const std::string& label) { return "wrong label: bytes that are no " + label; }

// What is known of the body being read, chunk after chunk.
struct BodyReading {
  const MailRegion* region = nullptr;
  bool first = true;
  bool wrongNoted = false;
};

class MailRepairer {
 public:
  MailRepairer(std::string_view text, TextOutput& out, const NoteSink& notes)
      : text_(text), out_(out), notes_(notes), forward_([this](std::string_view block) { out_.Append(block); }) {}

  std::size_t Run();

 private:
  void RepairRegion(MailRegion&& region);
  void RepairPlain(std::string_view text, const NoteSink& notes, std::string* head = nullptr,
                   bool knownUtf8 = false);
  void RepairParameter(const MailRegion& region);
  void RepairVerbatim(const MailRegion& region);
  void RepairBody(const MailRegion& region);
  void RepairChunk(BodyReading& body, std::string_view bytes, std::size_t inputOffset);
  NoteSink Shifted(std::size_t base) const;
  NoteSink Pinned(std::size_t offset, std::size_t length) const;
  void AddNote(Note&& note) const {
    if (notes_) notes_(std::move(note));
  }

  std::string_view text_;
  TextOutput& out_;
  const NoteSink& notes_;
  TextOutput::Sink forward_;  // a piece's blocks, on to out_
  TextOutput piece_{kRepairBlockSize, forward_};  // one for every piece: its block is kept
  LabelReader labels_;
  std::size_t work_ = 0;
};

std::size_t MailRepairer::Run() {
  work_ += ReadMailStructure(text_, [this](MailRegion&& region) { RepairRegion(std::move(region)); });
  out_.Finish();
  return work_;
}

void MailRepairer::RepairRegion(MailRegion&& region) {
  const std::string_view bytes = text_.substr(region.offset, region.length);
  switch (region.kind) {
    case MailRegion::Kind::Text:
      if (region.length == text_.size()) {
        work_ += RepairPlainText(text_, out_, notes_);  // a text without mail, as it always was read
      } else {
        RepairPlain(bytes, Shifted(region.offset));
      }
      break;
    case MailRegion::Kind::Verbatim: RepairVerbatim(region); break;
    case MailRegion::Kind::Parameter: RepairParameter(region); break;
    case MailRegion::Kind::Body: RepairBody(region); break;
  }
}

// Repairs `text` as a text of its own into out_; the first of its UTF-8 to
// `head`, if given, enough for a note. `knownUtf8`: `text` was proved UTF-8.
void MailRepairer::RepairPlain(std::string_view text, const NoteSink& notes, std::string* head,
                               bool knownUtf8) {
  if (head == nullptr) {
    work_ += RepairPlainText(text, piece_, notes, knownUtf8);
    return;
  }
  const TextOutput::Sink withHead = [this, head](std::string_view block) {
    if (head->size() < 4 * kNoteResultCharacters) head->append(block.substr(0, 4 * kNoteResultCharacters));
    out_.Append(block);
  };
  TextOutput piece(kRepairBlockSize, withHead);
  work_ += RepairPlainText(text, piece, notes, knownUtf8);
}

NoteSink MailRepairer::Shifted(std::size_t base) const {
  if (!notes_) return {};
  return [this, base](Note&& note) {
    note.offset += base;
    notes_(std::move(note));
  };
}

// Notes of a decoded body point at the whole body as it stands in the text:
// no byte of the text is the one they were made of.
NoteSink MailRepairer::Pinned(std::size_t offset, std::size_t length) const {
  if (!notes_) return {};
  return [this, offset, length](Note&& note) {
    note.offset = offset;
    note.length = length;
    notes_(std::move(note));
  };
}

// An RFC 2231 parameter comes back as `name="value"`, its bytes read in
// their label, or, where they cannot be in it, in the charset they fit.
void MailRepairer::RepairParameter(const MailRegion& region) {
  const std::string& bytes = region.bytes;
  work_ += region.length + bytes.size();
  std::string utf8, reason;
  bool converted = false;
  if (!labels_.Read(bytes, region.charset, utf8, converted)) {
    const Charset guess = IsValidUtf8(bytes) ? Charset::Utf8 : GuessCharset(bytes);
    if (CountErrors(bytes, guess) > 0) {
      AddNote(Note{region.offset, region.length, Damage::Parameter, false, "",
                   region.charset.empty() ? "bytes of no charset" : WrongLabel(region.charset)});
      RepairPlain(text_.substr(region.offset, region.length), Shifted(region.offset));
      return;
    }
    if (!region.charset.empty()) reason = WrongLabel(region.charset);
    if (guess != Charset::Utf8) {
      TextOutput out(utf8);
      labels_.Own(guess).Append(bytes, out, [](std::size_t) {});
      converted = true;
    }
  }
  if (!converted) utf8 = bytes;
  // A header holds no control characters, nor does a file name.
  if (const std::size_t controls = ReplaceControlCharacters(utf8)) {
    if (!reason.empty()) reason += "; ";
    reason += std::to_string(controls) + " control characters, written as U+FFFD";
  }
  std::string quoted = region.name + "=\"";
  for (const char c : utf8) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  out_.Append(quoted);
  AddNote(Note{region.offset, region.length, Damage::Parameter, true,
               FirstCharacters(utf8, kNoteResultCharacters), std::move(reason)});
}

// A part that is not text stays as it stands, byte for byte; only bytes
// that are no UTF-8 (of a binary part) become U+FFFD, so that the text
// stays UTF-8, with one note for the part.
void MailRepairer::RepairVerbatim(const MailRegion& region) {
  const std::string_view bytes = text_.substr(region.offset, region.length);
  work_ += bytes.size();
  std::size_t bad = 0;
  AppendCheckedUtf8(bytes, out_, [&bad](std::size_t) { ++bad; });
  if (bad > 0) {
    AddNote(Note{region.offset, region.length, Damage::InvalidBytes, false, "",
                 "a part that is not text: " + std::to_string(bad) + " bytes that are no UTF-8, written as U+FFFD"});
  }
}

// Where a chunk of `bytes` that starts at `at` ends: at most kBodyChunk
// bytes on, past the last line break there, if there is one.
std::size_t ChunkEnd(std::string_view bytes, std::size_t at) {
  if (bytes.size() - at <= kBodyChunk) return bytes.size();
  const std::size_t lf = bytes.substr(at, kBodyChunk).rfind('\n');
  return lf == std::string_view::npos ? at + kBodyChunk : at + lf + 1;
}

// How much of an encoded body from `at` is decoded in one step: no more
// than kDecodingStep bytes, and of quoted-printable whole lines where a
// line ends there. A longer quoted-printable line is cut before blanks and
// "=", where its decoding reads on as if it went on.
std::size_t DecodingStepEnd(std::string_view body, std::size_t at, TransferEncoding encoding) {
  constexpr std::size_t kDecodingStep = 64 * 1024;
  std::size_t end = std::min(body.size(), at + kDecodingStep);
  // Base64 skips line breaks and carries a cut quantum on: any piece will do.
  if (encoding == TransferEncoding::Base64 || end == body.size()) return end;
  const std::size_t lf = body.substr(at, kDecodingStep).rfind('\n');
  if (lf != std::string_view::npos) return at + lf + 1;
  auto unsafe = [&body](std::size_t cut) {
    const char last = body[cut - 1];
    return last == '=' || last == ' ' || last == '\t' || (cut >= 2 && body[cut - 2] == '=');
  };
  while (end > at + 1 && unsafe(end)) --end;
  return end > at + 1 ? end : std::min(body.size(), at + kDecodingStep);
}

void MailRepairer::RepairBody(const MailRegion& region) {
  const std::string_view body = text_.substr(region.offset, region.length);
  BodyReading reading;
  reading.region = &region;
  if (region.encoding == TransferEncoding::Identity) {
    for (std::size_t at = 0; at < body.size();) {
      const std::size_t end = ChunkEnd(body, at);
      RepairChunk(reading, body.substr(at, end - at), region.offset + at);
      at = end;
    }
    return;
  }
  // Decoded a step at a time into `decoded`, which is read whenever it
  // holds a chunk, up to its last line break.
  std::string decoded;
  Base64Decoder base64;
  auto readChunks = [&](bool last) {
    for (std::size_t at = 0; at < decoded.size();) {
      const std::size_t end = ChunkEnd(decoded, at);
      if (!last && end == decoded.size()) {
        decoded.erase(0, at);
        return;
      }
      RepairChunk(reading, std::string_view(decoded).substr(at, end - at), std::string_view::npos);
      at = end;
    }
    decoded.clear();
  };
  for (std::size_t at = 0; at < body.size();) {
    const std::size_t end = DecodingStepEnd(body, at, region.encoding);
    if (region.encoding == TransferEncoding::Base64) {
      base64.Decode(body.substr(at, end - at), decoded);
    } else {
      DecodeQuotedPrintable(body.substr(at, end - at), decoded);
    }
    work_ += end - at;
    at = end;
    if (decoded.size() > kBodyChunk) readChunks(false);
  }
  base64.Finish(decoded);
  readChunks(true);
}

// Reads one chunk of a body: in its label when its bytes fit it, else as a
// text of its own, with a note. `inputOffset` is where the chunk stands in
// the text, or npos when it was decoded.
void MailRepairer::RepairChunk(BodyReading& body, std::string_view bytes, std::size_t inputOffset) {
  const MailRegion& region = *body.region;
  const bool decoded = inputOffset == std::string_view::npos;
  std::string utf8;
  bool converted = false;
  const bool labelled = !region.charset.empty();
  const bool held = labelled && labels_.Read(bytes, region.charset, utf8, converted);
  work_ += bytes.size();
  const std::string_view readable = converted ? std::string_view(utf8) : bytes;
  // Where the inner repair's notes point, when the chunk was converted.
  const NoteSink inner = decoded || converted ? Pinned(decoded ? region.offset : inputOffset,
                                                       decoded ? region.length : bytes.size())
                                              : Shifted(inputOffset);
  const bool wrong = labelled && !held;
  const bool bodyNote = notes_ && body.first && (decoded || wrong);
  if (!bodyNote) {
    if (wrong && !body.wrongNoted && notes_) {
      AddNote(Note{decoded ? region.offset : inputOffset, decoded ? region.length : bytes.size(), Damage::Body,
                   true, "", WrongLabel(region.charset)});
    }
    body.wrongNoted = body.wrongNoted || wrong;
    body.first = false;
    RepairPlain(readable, inner, nullptr, held);
    return;
  }
  // The first chunk of a decoded body, or of one with a wrong label: its
  // note comes first, with the start of what it reads as.
  std::vector<Note> heldNotes;
  std::string head;
  RepairPlain(readable, [&heldNotes](Note&& note) { heldNotes.push_back(std::move(note)); }, &head, held);
  std::string reason;
  if (decoded) reason = region.encoding == TransferEncoding::Base64 ? "Base64 decoded" : "quoted-printable decoded";
  if (held && converted) reason += ", read as " + region.charset;
  if (wrong) reason += (reason.empty() ? "" : "; ") + WrongLabel(region.charset);
  AddNote(Note{decoded ? region.offset : inputOffset, decoded ? region.length : bytes.size(), Damage::Body, true,
               FirstCharacters(head, kNoteResultCharacters), std::move(reason)});
  for (Note& note : heldNotes) inner(std::move(note));
  body.wrongNoted = wrong;
  body.first = false;
}

}  // namespace

std::size_t RepairMailText(std::string_view text, TextOutput& out, const NoteSink& notes) {
  return MailRepairer(text, out, notes).Run();
}

}  // namespace kotonami::repair
