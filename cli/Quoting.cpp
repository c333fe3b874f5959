#include "Quoting.h"

#include <vector>

#include "NameCharacters.h"

namespace kotonami::cli {
namespace {

// A stretch of the name: one character of the locale, or one byte that is
// none (or is no printable one).
struct Piece {
  std::string_view bytes;
  bool printable;
};

std::vector<Piece> SplitIntoCharacters(std::string_view name) {
  std::vector<Piece> pieces;
  std::mbstate_t state{};
  while (!name.empty()) {
    const auto first = static_cast<unsigned char>(name[0]);
    std::size_t length = 1;
    bool printable = first >= 0x20 && first < 0x7F;
    if (first >= 0x80) {
      const NameCharacter character = ReadNameCharacter(name, state);
      if (character.length != 0) {  // else this byte alone, as no character
        length = character.length;
        printable = character.printable;
      }
    }
    pieces.push_back({name.substr(0, length), printable});
    name.remove_prefix(length);
  }
  return pieces;
}

// Characters that mean something to the shell; "#" and "~" only where a
// word starts.
bool IsShellSpecial(char c, bool first) {
  switch (c) {
    case '#': case '~':
      return first;
    case ' ': case '!': case '"': case '$': case '&': case '\'': case '(': case ')':
    case '*': case ';': case '<': case '=': case '>': case '?': case '[': case '\\':
    case '^': case '`': case '|':
      return true;
    default:
      return false;
  }
}

// Characters that keep a meaning inside double quotes.
bool IsSpecialInDoubleQuotes(char c) {
  return c == '"' || c == '$' || c == '\\' || c == '`' || c == '!';
}

// One byte inside $'...': the shell's letter escapes, octal for the rest.
std::string DollarEscape(unsigned char byte) {
  switch (byte) {
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '\v': return "\\v";
    default: break;
  }
  return {'\\', char('0' + (byte >> 6)), char('0' + ((byte >> 3) & 7)), char('0' + (byte & 7))};
}

// Printable stretches in single quotes (a single quote as '\''), the other
// bytes in $'...' between them.
std::string QuoteInPieces(const std::vector<Piece>& pieces) {
  std::string quoted = "'";
  bool inDollar = false;
  for (const Piece& piece : pieces) {
    if (piece.printable) {
      if (inDollar) quoted += "''";
      inDollar = false;
      quoted += piece.bytes == "'" ? std::string_view("'\\''") : piece.bytes;
    } else {
      if (!inDollar) quoted += "'$'";
      inDollar = true;
      for (const char byte : piece.bytes) quoted += DollarEscape(static_cast<unsigned char>(byte));
    }
  }
  return quoted + "'";
}

}  // namespace

std::string ShellQuote(std::string_view name, Quotes quotes) {
  const std::vector<Piece> pieces = SplitIntoCharacters(name);
  bool special = quotes == Quotes::Always || name.empty();
  bool allPrintable = true;
  bool singleQuote = false;
  bool specialInDoubleQuotes = false;
  for (const Piece& piece : pieces) {
    allPrintable = allPrintable && piece.printable;
    const char c = piece.bytes[0];
    special = special || !piece.printable || IsShellSpecial(c, piece.bytes.data() == name.data());
    singleQuote = singleQuote || c == '\'';
    specialInDoubleQuotes = specialInDoubleQuotes || IsSpecialInDoubleQuotes(c);
  }
  if (!special) return std::string(name);
  if (singleQuote && allPrintable && !specialInDoubleQuotes) return '"' + std::string(name) + '"';
  return QuoteInPieces(pieces);
}

}  // namespace kotonami::cli
