// Names quoted for messages the way GNU tools quote them ("shell-escape"
// style), so that a name holding a line break or an escape sequence can
// neither break a message nor drive the terminal, and reads back as a shell
// word that names the same bytes.
#pragma once

#include <string>
#include <string_view>

namespace kotonami::cli {

enum class Quotes {
  IfNeeded,  // a plain name stays as it is: missing.txt
  Always,    // always quoted: 'missing.txt'
};

// Quotes `name` as a shell word: in single quotes when it holds a character
// the shell treats specially (in double quotes when that is a single quote
// alone), and each byte that is no printable character of the current
// locale (LC_CTYPE) written as $'\n' or $'\033'.
std::string ShellQuote(std::string_view name, Quotes quotes = Quotes::IfNeeded);

}  // namespace kotonami::cli
