# Writes a .po catalogue's translations as a C++ table, for the Windows build,
# which has no gettext: cmake -DPO=ja.po -DOUTPUT=table.cpp -P PoTable.cmake
# Each translated message becomes {english, translation}, its strings copied
# as they stand (a .po file's escapes are C's); the header, fuzzy messages
# and untranslated ones are left out, as msgfmt leaves them out of a .mo.
cmake_minimum_required(VERSION 3.25)

file(READ "${PO}" text)
# CMake's lists are split at ";" and held together by "[" and "]": those
# bytes are put aside under codes that a .po file never holds, and back at
# the end.
string(ASCII 1 semicolon)
string(ASCII 2 open)
string(ASCII 3 close)
string(REPLACE ";" "${semicolon}" text "${text}")
string(REPLACE "[" "${open}" text "${text}")
string(REPLACE "]" "${close}" text "${text}")
string(REPLACE "\r" "" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

set(rows "")
set(count 0)
set(part "")       # msgid or msgstr: where a continued string goes
set(english "")    # the strings as C++ literals, one after another
set(japanese "")
set(englishText "")  # the bare contents, to tell an empty string
set(japaneseText "")
set(fuzzy OFF)

macro(end_message)
  if(NOT englishText STREQUAL "" AND NOT japaneseText STREQUAL "" AND NOT fuzzy)
    string(APPEND rows "    {${english},\n     ${japanese}},\n")
    math(EXPR count "${count} + 1")
  endif()
  set(part "")
  set(english "")
  set(japanese "")
  set(englishText "")
  set(japaneseText "")
  set(fuzzy OFF)
endmacro()

foreach(line IN LISTS lines)
  if(line MATCHES "^#,.*fuzzy")
    set(fuzzy ON)
  elseif(line MATCHES "^#" OR line STREQUAL "")
    if(line STREQUAL "" AND NOT part STREQUAL "")
      end_message()
    endif()
  elseif(line MATCHES "^msgid \"(.*)\"$")
    if(NOT part STREQUAL "")
      end_message()
    endif()
    set(part english)
    set(english "\"${CMAKE_MATCH_1}\"")
    set(englishText "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^msgstr \"(.*)\"$")
    set(part japanese)
    set(japanese "\"${CMAKE_MATCH_1}\"")
    set(japaneseText "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^\"(.*)\"$" AND NOT part STREQUAL "")
    string(APPEND ${part} "\n     \"${CMAKE_MATCH_1}\"")
    string(APPEND ${part}Text "${CMAKE_MATCH_1}")
  else()
    message(FATAL_ERROR "${PO}: a line this table cannot hold (contexts and plurals are not used): ${line}")
  endif()
endforeach()
if(NOT part STREQUAL "")
  end_message()
endif()

string(REPLACE "${semicolon}" ";" rows "${rows}")
string(REPLACE "${open}" "[" rows "${rows}")
string(REPLACE "${close}" "]" rows "${rows}")
get_filename_component(source "${PO}" NAME)
file(WRITE "${OUTPUT}.new" "// Made from ${source} by cmake/PoTable.cmake at build time: edit the .po file.
#include \"MessageTable.h\"

namespace kotonami::windows {

extern const MessagePair kJapaneseMessages[] = {
${rows}};
extern const std::size_t kJapaneseMessageCount = ${count};

}  // namespace kotonami::windows
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
