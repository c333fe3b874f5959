// What "OK" could not do, told in a word rather than left to be guessed: a
// box left empty, damage that the restore does not take, or the other mode
// restoring clearly more. The box keeps the restore's result as it is; the
// hint only names what to try instead.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kotonami::window {

enum class RestoreHint {
  None,
  OtherEncodedWord,  // an encoded word in another charset or with another prefix
  OtherCharset,      // a text in UTF-8 or EUC-JP, which the box reads as Shift_JIS
  OtherMode,         // the other mode restores clearly more kana
  EmptyResult,       // nothing restored, and nothing else to point to
};

// The hint after "OK" turned `text` into `result` in the given mode.
// `restoreText` is the restore, asked once more for the other mode. Linear in
// the text's length.
RestoreHint HintAfterRestore(
    std::string_view text, bool HalfWidthExclusive, std::string_view result,
    const std::function<std::string(std::string_view, bool)>& restoreText);

// The hint as the user reads it; empty for RestoreHint::None. `HalfWidthExclusive`
// is the mode "OK" ran in, so that the hint names the other one.
std::string HintText(RestoreHint hint, bool HalfWidthExclusive);

// Whether `text` holds an encoded word (=?charset?encoding?text?=) that the
// restore passes over: any but those beginning "=?ISO-2022-JP?B?" or
// "=?iso-2022-jp?B?" exactly.
bool HasOtherEncodedWord(std::string_view text);

// Whether `text` reads as UTF-8 or EUC-JP Japanese rather than as Shift_JIS:
// at least two characters of two bytes or more, and no byte that breaks the
// charset's shape.
bool LooksOtherCharset(std::string_view text);

}  // namespace kotonami::window
