// File names in messages, quoted as GNU tools quote them.
#include "Quoting.h"

#include <clocale>
#include <string>

#include <gtest/gtest.h>

#include "RunCli.h"

namespace kotonami::cli {
namespace {

using cli_test::Hex;

struct QuoteCase {
  std::string name;
  Quotes quotes;
  std::string want;
};

// Each `want` is what `ls --quoting-style=shell-escape` (or
// shell-escape-always for Quotes::Always) prints for a file of that name,
// coreutils 9.1 in the locale of the table; the empty name, which no file
// has, is quoted as '' by the same rules.
const QuoteCase kEitherLocale[] = {
    {"plain.txt", Quotes::IfNeeded, "plain.txt"},
    {"a%b+c@d:e,f{g}h]i-j", Quotes::IfNeeded, "a%b+c@d:e,f{g}h]i-j"},
    {"-x", Quotes::IfNeeded, "-x"},
    {"", Quotes::IfNeeded, "''"},
    {"a b", Quotes::IfNeeded, "'a b'"},
    {"a=b", Quotes::IfNeeded, "'a=b'"},
    {"a[b", Quotes::IfNeeded, "'a[b'"},
    {"*", Quotes::IfNeeded, "'*'"},
    {"a\\b", Quotes::IfNeeded, "'a\\b'"},
    // "#" and "~" matter only where a word starts.
    {"#x", Quotes::IfNeeded, "'#x'"},
    {"x#", Quotes::IfNeeded, "x#"},
    {"~x", Quotes::IfNeeded, "'~x'"},
    {"x~", Quotes::IfNeeded, "x~"},
    // A single quote alone goes in double quotes, unless one of those
    // characters also means something there.
    {"it's", Quotes::IfNeeded, "\"it's\""},
    {"it's $x", Quotes::IfNeeded, "'it'\\''s $x'"},
    {"a'b\"c", Quotes::IfNeeded, "'a'\\''b\"c'"},
    // Control bytes, never raw: a line break, an escape sequence.
    {"a\nb", Quotes::IfNeeded, "'a'$'\\n''b'"},
    {"a\n", Quotes::IfNeeded, "'a'$'\\n'"},
    {"\n\n", Quotes::IfNeeded, "''$'\\n\\n'"},
    {"\x1B[31mred", Quotes::IfNeeded, "''$'\\033''[31mred'"},
    {"tab\there", Quotes::IfNeeded, "'tab'$'\\t''here'"},
    {"\a\b\f\v\r", Quotes::IfNeeded, "''$'\\a\\b\\f\\v\\r'"},
    {"\x7F", Quotes::IfNeeded, "''$'\\177'"},
    {"it's\nx", Quotes::IfNeeded, "'it'\\''s'$'\\n''x'"},
    // A Shift_JIS name is no text in either locale.
    {"\x82\xA0.txt", Quotes::IfNeeded, "''$'\\202\\240''.txt'"},
    {"plain", Quotes::Always, "'plain'"},
    {"it's a b", Quotes::Always, "\"it's a b\""},
    {"it's!", Quotes::Always, "'it'\\''s!'"},
    {"a\nb", Quotes::Always, "'a'$'\\n''b'"},
};

const QuoteCase kUtf8Locale[] = {
    {"\xE3\x81\x82.txt", Quotes::IfNeeded, "\xE3\x81\x82.txt"},  // あ.txt
    {"\xE3\x81", Quotes::IfNeeded, "''$'\\343\\201'"},           // cut short
};

const QuoteCase kCLocale[] = {
    {"\xE3\x81\x82.txt", Quotes::IfNeeded, "''$'\\343\\201\\202''.txt'"},
};

void ExpectQuoted(const char* locale, const QuoteCase& c) {
  EXPECT_EQ(ShellQuote(c.name, c.quotes), c.want)
      << "name " << Hex(c.name) << " in " << locale
      << (c.quotes == Quotes::Always ? ", always quoted" : "");
}

TEST(ShellQuote, AsGnuToolsQuote) {
  for (const char* locale : {"C", "C.UTF-8"}) {
    ASSERT_NE(std::setlocale(LC_CTYPE, locale), nullptr) << locale;
    for (const QuoteCase& c : kEitherLocale) ExpectQuoted(locale, c);
  }
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  for (const QuoteCase& c : kUtf8Locale) ExpectQuoted("C.UTF-8", c);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
  for (const QuoteCase& c : kCLocale) ExpectQuoted("C", c);
}

}  // namespace
}  // namespace kotonami::cli
