#include "MessageTable.h"

namespace kotonami::windows {

// Generated from the .po file at build time.
extern const MessagePair kJapaneseMessages[];
extern const std::size_t kJapaneseMessageCount;

std::span<const MessagePair> JapaneseMessages() { return {kJapaneseMessages, kJapaneseMessageCount}; }

// A plain search: the catalogue holds some hundred messages, and a message
// is looked up once where it is said.
const char* FindJapanese(std::string_view english) {
  for (const MessagePair& pair : JapaneseMessages()) {
    if (pair.english == english) return pair.japanese;
  }
  return nullptr;
}

// The low ten bits of a LANGID are its primary language; LANG_JAPANESE is 0x11.
bool IsJapanese(std::uint16_t language) { return (language & 0x3FF) == 0x11; }

}  // namespace kotonami::windows
