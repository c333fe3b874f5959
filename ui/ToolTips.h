// The hints shown over the window's controls, in UTF-8: one copy that the Qt
// window and the window on the Windows API both show.
#pragma once

namespace kotonami::tooltips {

// "OK"
inline constexpr char Button1[] =
    "ボックスの文字化けした文字を日本語に戻し、結果でボックスの中身を置き換えます。\n"
    "Ctrl+Z で元に戻せます。";
// "終了"
inline constexpr char Button2[] = "プログラムを終了します (Ctrl+Q)。";
// "半角排他モード": when to tick it, and when not.
inline constexpr char CheckBox1[] =
    "チェックを入れる: MIME でエンコードされたままのヘッダー (=?ISO-2022-JP?B?…?=) や、\n"
    "ESC が消えたり「^[」と表示されたりした JIS テキストを直すとき。\n"
    "チェックを外す: 改行で分断された Shift_JIS テキストを直すとき。";
// "クリア"
inline constexpr char Button3[] =
    "ボックスを空にします。Ctrl+Z で元に戻せます。\n"
    "ファイルの読み込み中は、読み込みを中止します。";
// "前後を残して修復"
inline constexpr char Action1[] = "文字化けした部分だけを直し、前後の文字はそのまま残します";

}  // namespace kotonami::tooltips
