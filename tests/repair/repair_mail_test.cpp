// The repair reads mail as mail: bodies decoded from Base64 and
// quoted-printable and read in their part's charset, each message of a
// mailbox in its own charset, RFC 2231 parameters decoded, what is not text
// left byte for byte, and what is no mail left as it was.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Bytes.h"
#include "Iconv.h"
#include "Parameters.h"
#include "Repair.h"
#include "Streamed.h"
#include "Texts.h"
#include "TransferEncodings.h"

namespace kotonami::repair {
namespace {

using namespace std::string_literals;

using kotonami::testing::Hex;
using testing::ExpectStreamedSame;

// The strings in lines go to the decoder in separate calls, so a case sets where its input is cut;
// want is only what those calls add to the output.
struct DecodeCase {
  const char* name;
  std::vector<std::string> lines;  // fed one after another
  std::string want;
};

// Base64 from `printf '...' | base64`.
TEST(TransferEncodings, Base64) {
  // "44GC" is E3 81 82, the UTF-8 of あ. Cut into "44G" and "C", the first call has only 18 bits:
  // two whole bytes, and two bits that must wait for the C to make 0x82. "YWI" has 18 bits as well
  // and still gives its two bytes, though no padding follows.
  const DecodeCase cases[] = {
      {"one line", {"44GC44GE\n"}, "あい"},
      {"a quantum cut by a line break", {"44G\n", "C44GE\n"}, "あい"},
      {"CRLF and blanks", {"44GC \r\n", "\t44GE\r\n"}, "あい"},
      {"one byte of padding", {"YWI=\n"}, "ab"},
      {"two bytes of padding", {"YQ==\n"}, "a"},
      {"padding missing", {"YWI"}, "ab"},
      {"bytes outside the alphabet skipped", {"Y!Q*==\n"}, "a"},
  };
  for (const DecodeCase& c : cases) {
    // The output starts with text of its own, so a decoder that cleared the string instead of
    // appending to it would fail.
    std::string got = "junk ";
    // A new decoder for each case: it carries an unfinished quantum from one line to the next, and
    // a shared one could carry a case's rest into the case after it.
    Base64Decoder decoder;
    for (const std::string& line : c.lines) decoder.Decode(line, got);
    // The text is compared only after Finish, since a case may end inside a quantum, as "YWI" does
    // with three digits of four.
    decoder.Finish(got);
    EXPECT_EQ(got, "junk " + c.want) << c.name;
  }
  Base64Decoder decoder;
  std::string out;
  decoder.Decode("Y!Q*==", out);
  // Only '!' and '*' count as bad: the two '=' are padding, and the count does not wait for
  // Finish.
  EXPECT_EQ(decoder.bad(), 2u);
}

// Each byte value, at places in and across blocks of sixteen: found unless
// a Base64 body may hold it.
TEST(TransferEncodings, FindNonBase64) {
  // States the rule apart from the function under test: the 64 digits, the padding, and the blanks
  // and line breaks of a wrapped body.
  auto inBody = [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
           c == '=' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
  };
  for (int byte = 0; byte < 256; ++byte) {
    // In 40 bytes, blocks of sixteen start at 0, 16 and 32. So 0, 15, 16 and 31 are edges of
    // blocks, 5 lies inside one, and 33 falls in the last eight bytes, which do not fill a block.
    for (const std::size_t at : {0u, 5u, 15u, 16u, 31u, 33u}) {
      std::string text(40, 'A');
      text[at] = static_cast<char>(byte);
      // 'A' is a Base64 digit, so the byte put in is the only one that can be found; the size of
      // the text stands for "none found".
      const std::size_t want = inBody(static_cast<unsigned char>(byte)) ? text.size() : at;
      EXPECT_EQ(FindNonBase64(text), want) << "byte " << byte << " at " << at;
    }
  }
}

TEST(TransferEncodings, QuotedPrintable) {
  // Here a line is decoded with no decoder object to carry anything over. "=E3=81=\n" adds E3 81
  // and no line break, then "=82=E3\n" adds 82 E3 and its break: あ is whole only in the joined
  // output, so the bytes must not be checked as characters line by line.
  const DecodeCase cases[] = {
      {"octets", {"caf=C3=A9\n"}, "café\n"},
      {"a soft break cuts a character", {"=E3=81=\n", "=82=E3\n"}, "\xE3\x81\x82\xE3\n"},
      {"a soft break before CRLF, blanks after it", {"ab= \r\n", "cd\r\n"}, "abcd\r\n"},
      {"blanks before a hard break dropped", {"a \t\n", "b\n"}, "a\nb\n"},
      {"= that starts nothing stays", {"a = b =G1 =4\n"}, "a = b =G1 =4\n"},
      {"lower-case hex", {"=3d=c3=a9\n"}, "=\xC3\xA9\n"},
      {"a last line without a break, soft", {"x="}, "x"},
  };
  for (const DecodeCase& c : cases) {
    std::string got = "junk ";
    for (const std::string& line : c.lines) DecodeQuotedPrintableLine(line, got);
    EXPECT_EQ(got, "junk " + c.want) << c.name;
  }
  // The value is taken as it stands in a header field: the blank before it, the CRLF after it and
  // the case of its letters make no difference.
  EXPECT_EQ(TransferEncodingNamed(" Base64\r\n"), TransferEncoding::Base64);
  EXPECT_EQ(TransferEncodingNamed("Quoted-Printable"), TransferEncoding::QuotedPrintable);
  EXPECT_EQ(TransferEncodingNamed("8bit"), TransferEncoding::Identity);
}

TEST(Parameters, SectionsJoinedBytewise) {
  // A JIS pair cut between two sections, a third one not extended.
  const std::string value =
      " attachment;\n filename*0*=ISO-2022-JP'ja'%1B%24B%3B; filename*1*=%71%4E%41%1B%28B;\n"
      " filename*2=\".p\\\"df\"; size=12";
  // The word "attachment" is no parameter, so the four are the three sections of filename, then
  // size.
  const std::vector<Parameter> parameters = ReadParameters(value);
  ASSERT_EQ(parameters.size(), 4u);
  EXPECT_EQ(parameters[1].section, 1);
  // A quoted value comes without its quotes and with its escape undone: \" has become ".
  EXPECT_EQ(parameters[2].value, ".p\"df");
  EXPECT_EQ(FindParameter(parameters, "size"), "12");
  // The percent codes are undone and the sections joined before a charset is applied. Section 0
  // ends in 0x3B and section 1 starts with 0x71, the two halves of 資, so converting them one by
  // one would lose the character. Section 2 adds its unquoted value as it is, and size, which has
  // no sections, is left out.
  const std::vector<ExtendedParameter> joined = JoinExtendedParameters(parameters);
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].name, "filename");
  EXPECT_EQ(joined[0].charset, "iso-2022-jp");
  EXPECT_EQ(joined[0].bytes, "\x1B$B;qNA\x1B(B.p\"df");
  // The span runs from the name of section 0 to the closing quote of section 2, with the
  // separators and the folds between them but without the ";" after it, so one name="..." can take
  // its place.
  EXPECT_EQ(value.substr(joined[0].offset, joined[0].length),
            "filename*0*=ISO-2022-JP'ja'%1B%24B%3B; filename*1*=%71%4E%41%1B%28B;\n filename*2=\".p\\\"df\"");
}

struct MailCase {
  const char* name;
  std::string in;
  std::string want;
  std::vector<Damage> notes;  // the damage of each note, in order, each a repair
  const char* reason = "";    // what the first note's reason holds
};

// Compares the whole text, then the notes by their damage and order, and last the streamed repair.
// The checks here do not end the function, so one run shows all that differs.
void Check(const MailCase& c) {
  const Repaired got = RepairText(c.in);
  EXPECT_EQ(got.text, c.want) << c.name << "\n in:   " << Hex(c.in) << "\n got:  " << Hex(got.text);
  std::vector<Damage> notes;
  for (const Note& note : got.notes) {
    EXPECT_TRUE(note.repaired) << c.name << ": " << DamageName(note.damage) << ": " << note.reason;
    // A note's offset and length count bytes of the input, not of the repaired text, whose length
    // changes once a body is decoded.
    EXPECT_LE(note.offset + note.length, c.in.size()) << c.name;
    notes.push_back(note.damage);
  }
  EXPECT_EQ(notes, c.notes) << c.name;
  // The comparison above does not stop on failure, so the notes can be empty here even where the
  // case wants some, and got.notes[0] would then read past the end.
  if (!got.notes.empty()) {
    // An empty reason is found at 0 in any string, so a case that gives none leaves the wording
    // unchecked.
    EXPECT_NE(got.notes[0].reason.find(c.reason), std::string::npos) << c.name << ": " << got.notes[0].reason;
  }
  ExpectStreamedSame(c.in, got, c.name);
}

// A message of `fields` (each ending in "\n"), a blank line and `body`.
std::string Mail(const std::string& fields, const std::string& body) {
  // With empty fields the last "\n" still makes the blank line, as the Subject line has its own
  // break. Input and expected text are both built here, so these two fields must come back
  // unchanged.
  return "From: a@example.com\nSubject: test\n" + fields + "\n" + body;
}

constexpr Damage kBody = Damage::Body;
constexpr Damage kParameter = Damage::Parameter;
constexpr Damage kWord = Damage::EncodedWord;

// "日本語のメール" written with Python's codecs (iso2022_jp, cp932, euc_jp),
// in Base64 from `base64` and quoted-printable from Python's quopri.
const std::string kJis = "\x1B$BF|K\\8l$N%a!<%k\x1B(B";
// Two trail bytes are ASCII characters: 0x96 with '{' is 本, and 0x81 with '[' is ー. A reader that
// took those as ASCII of their own would break the text.
const std::string kCp932 = "\x93\xFA\x96{\x8C\xEA\x82\xCC\x83\x81\x81[\x83\x8B";
// Seven characters of two bytes, with no byte below 0x80, unlike the CP932 form.
const std::string kEucJp = "\xC6\xFC\xCB\xDC\xB8\xEC\xA4\xCE\xA5\xE1\xA1\xBC\xA5\xEB";
const std::string kText = "日本語のメール";

// The header stays as it was, charset and transfer encoding included, even where the body is now
// decoded UTF-8. A body read in a label that holds gives no note; a note comes where a transfer
// encoding was undone or where the label was wrong.
TEST(RepairMail, Bodies) {
  const std::string plainUtf8 = "Content-Type: text/plain; charset=utf-8\n";
  const std::string qp = "Content-Transfer-Encoding: quoted-printable\n";
  // Transfer decoding comes before the charset: "K=\n\\" is the JIS pair of 本 cut by a soft break,
  // and is whole only after joining. The line break that ends a Base64 body is kept after the
  // decoded text. So the body that decodes to an encoded word and "\n" ends in two breaks, and the
  // word is mended in a second step with its own note. "Hello, world!" has a comma and a '!',
  // which no Base64 body holds, so it stays.
  const MailCase cases[] = {
      {"Base64 in ISO-2022-JP",
       Mail("Content-Type: text/plain; charset=\"ISO-2022-JP\"\nContent-Transfer-Encoding: base64\n",
            "GyRCRnxLXDhsJE4lYSE8JWsbKEI=\n"),
       Mail("Content-Type: text/plain; charset=\"ISO-2022-JP\"\nContent-Transfer-Encoding: base64\n", kText + "\n"),
       {kBody}, "Base64 decoded, read as iso-2022-jp"},
      {"Base64 in Shift_JIS, CRLF",
       "Subject: x\r\nContent-Type: text/plain; charset=Shift_JIS\r\nContent-Transfer-Encoding: BASE64\r\n\r\n"
       "k/qWe4zq\r\ngsyDgYFbg4s=\r\n",
       "Subject: x\r\nContent-Type: text/plain; charset=Shift_JIS\r\nContent-Transfer-Encoding: BASE64\r\n\r\n" +
           kText + "\r\n",
       {kBody}},
      {"EUC-JP in 8 bits, read in its label", Mail("Content-Type: text/plain; charset=euc-jp\n", kEucJp + "\n"),
       Mail("Content-Type: text/plain; charset=euc-jp\n", kText + "\n"), {}},
      {"a soft break cuts a UTF-8 character", Mail(plainUtf8 + qp, "=E6=97=A5=E6=9C=\n=AC=E8=AA=9E\n"),
       Mail(plainUtf8 + qp, "日本語\n"), {kBody}},
      {"a soft break cuts a JIS pair",
       Mail("Content-Type: text/plain; charset=iso-2022-jp\n" + qp, "=1B$BF|K=\n\\8l=1B(B\n"),
       Mail("Content-Type: text/plain; charset=iso-2022-jp\n" + qp, "日本語\n"), {kBody}},
      {"a label its bytes cannot have: read as they fit",
       Mail("Content-Type: text/plain; charset=us-ascii\n", kCp932 + "\n"),
       Mail("Content-Type: text/plain; charset=us-ascii\n", kText + "\n"), {kBody},
       "wrong label: bytes that are no us-ascii"},
      {"the label holds: Latin-1", Mail("Content-Type: text/plain; charset=iso-8859-1\n", "caf\xE9 cr\xE8me\n"),
       Mail("Content-Type: text/plain; charset=iso-8859-1\n", "café crème\n"), {}},
      {"the label holds: KOI8-R", Mail("Content-Type: text/plain; charset=koi8-r\n", "\xF0\xD2\xC9\xD7\xC5\xD4\n"),
       Mail("Content-Type: text/plain; charset=koi8-r\n", "Привет\n"), {}},
      {"damage in a decoded body is repaired too",
       Mail(plainUtf8 + "Content-Transfer-Encoding: base64\n", "PT9JU08tMjAyMi1KUD9CP0d5UkNKRWdrSkNRbUd5aEM/PQo=\n"),
       Mail(plainUtf8 + "Content-Transfer-Encoding: base64\n", "という\n\n"), {kBody, kWord}},
      {"said to be Base64, but it is not",
       Mail(plainUtf8 + "Content-Transfer-Encoding: base64\n", "Hello, world!\n"),
       Mail(plainUtf8 + "Content-Transfer-Encoding: base64\n", "Hello, world!\n"), {}},
  };
  for (const MailCase& c : cases) Check(c);
}

TEST(RepairMail, Structure) {
  const std::string multipart = "Content-Type: multipart/mixed; boundary=\"b1\"\n";
  // A part that is itself a message: the first blank line ends the part's header, the second the
  // inner message's. The EUC-JP label and the Base64 are those of the inner header.
  const std::string nestedHead = "Content-Type: message/rfc822\n\nFrom: b@example.com\nSubject: inner\n"
                                 "Content-Type: text/plain; charset=EUC-JP\nContent-Transfer-Encoding: base64\n\n";
  // The line that starts a message in a mailbox: "From" and a blank, without the colon of a header
  // field.
  const std::string box = "From a@example.com Thu Dec 17 00:00:00 2026\n";
  const std::string base64Crlf =
      "Subject: 1\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
  // What a blank line means depends on what follows. Before "5pys6Kqe" it is skipped and the
  // Base64 goes on to give 日本語; before "Subject: 2" and "From:" it ends the body, and the next
  // message brings its own label. Note: and See: make no message, so the Base64 after them is not
  // touched. The image keeps its Base64, with no note. In the unlabelled mailbox the three bodies
  // are EUC-JP, UTF-8 and CP932, so a charset found for one must not be used for the next.
  const MailCase cases[] = {
      {"a text part and an image, byte for byte",
       Mail(multipart, "preamble\n--b1\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n\n"
                       "5pel5pys6Kqe\n--b1\nContent-Type: image/png\nContent-Transfer-Encoding: base64\n\n"
                       "iVBORw0KGgo=\n--b1--\nepilogue\n"),
       Mail(multipart, "preamble\n--b1\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n\n"
                       "日本語\n--b1\nContent-Type: image/png\nContent-Transfer-Encoding: base64\n\n"
                       "iVBORw0KGgo=\n--b1--\nepilogue\n"),
       {kBody}},
      {"a nested message",
       Mail(multipart, "--b1\n" + nestedHead + "xvzL3LjspM6l4aG8pes=\n--b1--\n"),
       Mail(multipart, "--b1\n" + nestedHead + kText + "\n--b1--\n"), {kBody}},
      {"a mailbox: each message in its own charset, unlabelled",
       box + "Subject: 1\nFrom: a@example.com\n\n" + kEucJp + "\n\n" + box + "Subject: 2\n\n" + kText + "\n\n" + box +
           "Subject: 3\n\n" + kCp932 + "\n",
       box + "Subject: 1\nFrom: a@example.com\n\n" + kText + "\n\n" + box + "Subject: 2\n\n" + kText + "\n\n" + box +
           "Subject: 3\n\n" + kText + "\n",
       {}},
      {"messages one after another, each with its label",
       Mail("Content-Type: text/plain; charset=iso-2022-jp\n", kJis + "\n") + "\n" +
           Mail("Content-Type: text/plain; charset=euc-jp\n", kEucJp + "\n") + "\n" +
           Mail("Content-Type: text/plain; charset=iso-8859-1\n", "Gr\xFC\xDF" "e\n"),
       Mail("Content-Type: text/plain; charset=iso-2022-jp\n", kText + "\n") + "\n" +
           Mail("Content-Type: text/plain; charset=euc-jp\n", kText + "\n") + "\n" +
           Mail("Content-Type: text/plain; charset=iso-8859-1\n", "Grüße\n"),
       {}},
      {"a Base64 body, a blank CRLF line, the next message without a From line",
       base64Crlf + "5pel5pys6Kqe\r\n5pel\r\n\r\nSubject: 2\r\nFrom: a@example.com\r\n"
                    "Content-Type: text/plain; charset=euc-jp\r\n\r\n" + kEucJp + "\r\n",
       base64Crlf + "日本語日\r\n\r\nSubject: 2\r\nFrom: a@example.com\r\n"
                    "Content-Type: text/plain; charset=euc-jp\r\n\r\n" + kText + "\r\n",
       {kBody}},
      {"a blank line inside a Base64 part",
       Mail(multipart, "--b1\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n\n"
                       "5pel\n\n5pys6Kqe\n--b1--\n"),
       Mail(multipart, "--b1\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n\n"
                       "日本語\n--b1--\n"),
       {kBody}},
      {"Base64 without a header is left alone", "text\n\nGyRCRnxLXDhsJE4lYSE8JWsbKEI=\n",
       "text\n\nGyRCRnxLXDhsJE4lYSE8JWsbKEI=\n", {}},
      {"fields that are no message's", "Note: one\nSee: two\n\nGyRCRnxLXDhsJE4lYSE8JWsbKEI=\n",
       "Note: one\nSee: two\n\nGyRCRnxLXDhsJE4lYSE8JWsbKEI=\n", {}},
      {"clean text in a message", Mail("", "café, Grüß Gott, São Paulo\n"), Mail("", "café, Grüß Gott, São Paulo\n"),
       {}},
  };
  for (const MailCase& c : cases) Check(c);
}

// `digits` cut into lines of `width` bytes, each ended by `lineBreak`.
std::string Wrapped(std::string_view digits, std::size_t width, std::string_view lineBreak) {
  std::string out;
  // The width must not be 0, or the loop would not end. substr shortens the last piece: ten digits
  // at width 4 give lines of 4, 4 and 2, the last with its break too.
  for (std::size_t at = 0; at < digits.size(); at += width) {
    out += digits.substr(at, width);
    out += lineBreak;
  }
  return out;
}

// `bytes` in quoted-printable without soft breaks: one line, however long.
std::string OneLineQuotedPrintable(std::string_view bytes) {
  constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    // Through unsigned char, since a signed char would make bytes from 0x80 on negative: they
    // would pass the test below as ASCII and never be escaped.
    const auto byte = static_cast<unsigned char>(c);
    // ASCII is copied as it is, '=' and line breaks too, so the caller must pass text without
    // them: a bare '=' could be read as an escape, and a break would end the one line.
    if (byte < 0x80) {
      out += c;
      continue;
    }
    out += '=';
    // High half first: 0xE3 becomes "=E3", so あ is "=E3=81=82".
    out += hex[byte >> 4];
    out += hex[byte & 0xF];
  }
  return out;
}

// Bodies longer than a decoding step (64 KiB of encoded text) and than a
// chunk of decoded text (1 MiB): every cut falls somewhere in a line, in a
// quantum or in an "=XX", and the body comes back whole. Lines of Japanese
// and ASCII, none ending in a blank (quoted-printable drops those).
TEST(RepairMail, LongBodiesAcrossSteps) {
  std::string lines;
  // The 4096 bytes above 1 MiB make the decoded text longer than one chunk.
  for (int i = 0; lines.size() < (1 << 20) + 4096; ++i) {
    // One line in three is Japanese, with characters that a cut can split; the others hold an '='
    // that quoted-printable has to escape.
    lines += i % 3 == 0 ? "日本語のメール、第" + std::to_string(i) + "行。\n" : "plain = text, line " + std::to_string(i) + "\n";
  }
  lines += "end";  // no line break: the body's last one is the delimiter's
  std::string crlf;
  // Both arms have to be strings: the loop puts "\r\n" for a "\n" and copies other bytes one by
  // one.
  for (const char c : lines) crlf += c == '\n' ? "\r\n" : std::string(1, c);
  // One quoted-printable line of 100 KB: its steps are cut before an "=".
  std::string longLine;
  while (longLine.size() < 100000) longLine += "\xE3\x81\x82 a";
  const std::string utf8 = "Content-Type: text/plain; charset=utf-8\n";
  const std::string base64 = utf8 + "Content-Transfer-Encoding: base64\n";
  const std::string qp = utf8 + "Content-Transfer-Encoding: quoted-printable\n";
  std::string qpCrlf;
  // The breaks become CRLF after the encoding, so the soft ones end in CRLF as the hard ones do.
  // Decoding drops the soft ones, which leaves the text of crlf.
  for (const char c : texts::QuotedPrintable(lines)) qpCrlf += c == '\n' ? "\r\n" : std::string(1, c);
  // The widths set where a quantum is cut. 76 digits are 19 whole quanta; 75 and 77 leave three
  // and one over, so the cut moves from line to line; at width 1 each digit has its own line. The
  // split at 3000 bytes is a multiple of three: the first part gives 4000 digits without padding,
  // and the two encodings join into one. The long line has 20000 times "あ a", 11 bytes each once
  // encoded: 220000 bytes without a break.
  const MailCase cases[] = {
      {"Base64, lines of 76", Mail(base64, Wrapped(texts::Base64(lines), 76, "\n")), Mail(base64, lines + "\n"),
       {kBody}},
      {"Base64, lines of 75, CRLF", Mail(base64, Wrapped(texts::Base64(crlf), 75, "\r\n")),
       Mail(base64, crlf + "\r\n"), {kBody}},
      {"Base64, lines of 1 and 77", Mail(base64, Wrapped(texts::Base64(lines.substr(0, 3000)), 1, "\n") +
                                                     Wrapped(texts::Base64(lines.substr(3000)), 77, "\n")),
       Mail(base64, lines + "\n"), {kBody}},
      {"quoted-printable, soft breaks inside characters", Mail(qp, texts::QuotedPrintable(lines) + "\n"),
       Mail(qp, lines + "\n"), {kBody}},
      {"quoted-printable, CRLF", Mail(qp, qpCrlf + "\r\n"), Mail(qp, crlf + "\r\n"), {kBody}},
      {"quoted-printable, one line longer than a step", Mail(qp, OneLineQuotedPrintable(longLine) + "\n"),
       Mail(qp, longLine + "\n"), {kBody}},
  };
  for (const MailCase& c : cases) Check(c);
}

// A body labelled Latin-1 holding every byte from 0x80 on, each between
// blanks: read as the system's iconv reads it.
TEST(RepairMail, Latin1EveryByte) {
  // The target charset comes first, then the source, as in iconv_open.
  kotonami::testing::Iconv latin1("UTF-8", "ISO-8859-1");
  if (!latin1.ok()) GTEST_SKIP() << "this iconv has no ISO-8859-1";
  std::string body;
  // The range takes in 0x80 to 0x9F, the C1 controls, where ISO-8859-1 and CP1252 differ.
  for (int byte = 0x80; byte < 0x100; ++byte) {
    body += static_cast<char>(byte);
    // Without the blanks, neighbours such as 0xC2 0xC3 would also be pairs of EUC-JP, and the
    // bytes would fit more than the label.
    body += ' ';
  }
  body += '\n';
  const std::optional<std::string> utf8 = latin1.Convert(body);
  ASSERT_TRUE(utf8.has_value());
  // Both names must lead to the same reading, so one result of iconv serves for the two.
  for (const char* label : {"ISO-8859-1", "latin1"}) {
    const std::string fields = "Content-Type: text/plain; charset=" + std::string(label) + "\n";
    EXPECT_EQ(RepairText(Mail(fields, body)).text, Mail(fields, *utf8)) << label;
  }
}

// A binary part stays as it stands but for its bytes that are no UTF-8:
// the text stays UTF-8, and a note says so.
TEST(RepairMail, BinaryPart) {
  const std::string head = Mail("Content-Type: multipart/mixed; boundary=b\n",
                                "--b\nContent-Type: image/png\nContent-Transfer-Encoding: binary\n\n");
  // The s suffix keeps the whole literal: as a plain C string it would end at the \x00 inside the
  // part.
  const Repaired got = RepairText(head + "\x89PNG\r\n\x1A\n\xFF\x00\xFE\n--b--\n"s);
  // 0x89, 0xFF and 0xFE each become U+FFFD, three bytes for one, while the NUL, the 0x1A and the
  // mixed line breaks stay.
  EXPECT_EQ(got.text, head + "\xEF\xBF\xBDPNG\r\n\x1A\n\xEF\xBF\xBD\x00\xEF\xBF\xBD\n--b--\n"s);
  // One note covers the three replaced bytes together, not one for each.
  ASSERT_EQ(got.notes.size(), 1u);
  EXPECT_EQ(got.notes[0].damage, Damage::InvalidBytes);
  // Not a repair: U+FFFD does not tell which byte stood there.
  EXPECT_FALSE(got.notes[0].repaired);
  EXPECT_EQ(got.notes[0].offset, head.size());
  EXPECT_EQ(got.notes[0].length, 11u);  // the part but its last line break
}

// RFC 2231 parameters come back as name="...", read in their label.
TEST(RepairMail, Parameters) {
  // Ends in a fold, so the parameter stands on a continuation line; that fold stays, while a fold
  // between two sections goes when they are joined.
  const std::string type = "Content-Type: application/pdf;\n ";
  // The bytes 8E 91 97 BF are 資料 in CP932, and 0x8E cannot start a UTF-8 character, so the utf-8
  // label is dropped with a note. Since the result is a quoted string, a"b\c is written a\"b\\c,
  // and the control 0x07 becomes U+FFFD. In the last case the notes follow the order of the
  // fields: the parameter, then the word.
  const MailCase cases[] = {
      {"ISO-2022-JP", Mail(type + "name*=ISO-2022-JP''%1B%24B%3B%71%4E%41%1B%28B.pdf\n", "x\n"),
       Mail(type + "name=\"資料.pdf\"\n", "x\n"), {kParameter}},
      {"sections that cut a JIS pair",
       Mail(type + "name*0*=iso-2022-jp''%1B%24B%3B;\n name*1*=%71%4E%41%1B%28B.pdf\n", "x\n"),
       Mail(type + "name=\"資料.pdf\"\n", "x\n"), {kParameter}},
      {"UTF-8 with a language, and a plain section",
       Mail(type + "name*0*=UTF-8'ja'%E8%B3%87%E6%96%99; name*1=\".pdf\"\n", "x\n"),
       Mail(type + "name=\"資料.pdf\"\n", "x\n"), {kParameter}},
      {"Latin-1", Mail(type + "name*=iso-8859-1''r%E9sum%E9.txt\n", "x\n"),
       Mail(type + "name=\"résumé.txt\"\n", "x\n"), {kParameter}},
      {"a wrong label", Mail(type + "name*=utf-8''%8E%91%97%BF.pdf\n", "x\n"),
       Mail(type + "name=\"資料.pdf\"\n", "x\n"), {kParameter}, "wrong label"},
      {"quotes and controls", Mail(type + "name*=utf-8''a%22b%5Cc%07.pdf\n", "x\n"),
       Mail(type + "name=\"a\\\"b\\\\c\xEF\xBF\xBD.pdf\"\n", "x\n"), {kParameter}, "control"},
      {"in a part, beside an encoded word",
       Mail("Content-Type: multipart/mixed; boundary=b\n",
            "--b\nContent-Disposition: attachment; filename*=utf-8''%E8%B3%87%E6%96%99.pdf\n"
            "Content-Description: =?utf-8?B?5pel5pys?=\n\nx\n--b--\n"),
       Mail("Content-Type: multipart/mixed; boundary=b\n",
            "--b\nContent-Disposition: attachment; filename=\"資料.pdf\"\nContent-Description: 日本\n\nx\n--b--\n"),
       {kParameter, kWord}},
  };
  for (const MailCase& c : cases) Check(c);
}

}  // namespace
}  // namespace kotonami::repair
