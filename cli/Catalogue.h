// The filter's words for its user in the user's language: its help, its
// messages and its report. On POSIX systems they come through gettext from
// the catalogue installed beside the program, in the language the locale
// names (LC_ALL, LC_MESSAGES, LANG, LANGUAGE); on Windows from the same
// catalogue built into the program, in the user's interface language. A
// message the catalogue lacks is said in English.
#pragma once

namespace kotonami::cli {

// Chooses the language from the environment and finds the catalogue: once,
// at the start, after setlocale(LC_CTYPE), whose charset the words are
// written in.
void OpenCatalogue();

// `english` in the user's language, or `english` itself. What it returns
// lives as long as the process.
const char* Translate(const char* english);

// Marks a phrase that is translated later, by its English, for the tools
// that gather the catalogue's words; gives it back as it is.
constexpr const char* Phrase(const char* english) { return english; }

// A lookup such as Translate, for what may be handed one of its own.
using Translator = const char* (*)(const char* english);

}  // namespace kotonami::cli
