// The main window's stored layout: one table that every view builds its
// window from. Positions and sizes are pixels at 96 dpi; a control's place
// counts from the top left corner of the window's client area. Texts are
// UTF-8.
#pragma once

#include <cstddef>
#include <iterator>

namespace kotonami::window {

// Names the program on the task bar and captions its error boxes.
inline constexpr char ApplicationTitle[] = "Fumiroku";

struct Point {
  int x;
  int y;
};

struct Size {
  int width;
  int height;
};

struct Rect {
  int left;
  int top;
  int width;
  int height;
  constexpr int right() const { return left + width; }
  constexpr int bottom() const { return top + height; }
};

// The edges of the client area a control keeps its distances to.
enum Anchor : unsigned { AnchorLeft = 1, AnchorTop = 2, AnchorRight = 4, AnchorBottom = 8 };

// The controls, in their declared order, which is also their tab order.
enum class Control { Memo1, Button1, Button2, CheckBox1, Button3 };

enum class ControlKind { Memo, Button, CheckBox };

struct ControlLayout {
  Control control;
  ControlKind kind;
  const char* name;     // as the form names it
  const char* caption;  // empty for the text box
  Rect place;
  unsigned anchors;
  const char* toolTip;  // none for the text box
};

struct FormLayout {
  const char* caption;
  Point position;   // of the window's outer top left corner on the screen
  Size clientSize;  // what the controls span: the right of "終了", the bottom of the buttons
  const char* fontFace;
  int fontPixelHeight;  // characters this high, internal leading not counted
};

inline constexpr FormLayout Form1Layout{
    "Fumiroku Ver 1.00 Rev 1.00112119", {213, 120}, {309, 190}, "ＭＳ Ｐゴシック", 12};

// The hints over the controls: when to use each, and its key.
namespace tooltips {
// "OK"
inline constexpr char Button1[] =
    "ボックスの文字化けした文字を日本語に戻し、結果でボックスの中身を置き換えます。\n"
    "残るのは戻した全角文字だけで、英数字・記号・改行・URL は消えます。\n"
    "すべてを残して直すには Ctrl+R（右クリックの「前後を残して修復」）。\n"
    "Ctrl+Z で元に戻せます。";
// "終了"
inline constexpr char Button2[] = "プログラムを終了します (Ctrl+Q)。";
// "半角排他モード": when to tick it, and when not.
inline constexpr char CheckBox1[] =
    "チェックを入れる: MIME でエンコードされたままのヘッダー (=?ISO-2022-JP?B?…?=) や、\n"
    "ESC が消えたり「^[」と表示されたりした JIS テキストを直すとき。\n"
    "チェックを外す: 改行で分断された Shift_JIS テキストを直すとき。\n"
    "どちらでも OK の結果には全角文字だけが残ります。\n"
    "前後の文字も残すには Ctrl+R（前後を残して修復）。";
// "クリア"
inline constexpr char Button3[] =
    "ボックスを空にします。Ctrl+Z で元に戻せます。\n"
    "ファイルの読み込み中は、読み込みを中止します。";
// "前後を残して修復"
inline constexpr char Action1[] =
    "文字化けした部分だけを直し、前後の文字・改行・URL はそのまま残します (Ctrl+R)。\n"
    "UTF-8 などのエンコード (=?UTF-8?B?…?=) や別の文字コードのテキストも直せます。";
}  // namespace tooltips

// In tab order: the text box, "OK", "終了", "半角排他モード", "クリア"; from
// left to right the buttons read "OK", "クリア", "終了".
inline constexpr ControlLayout Form1Controls[] = {
    {Control::Memo1, ControlKind::Memo, "Memo1", "", {0, 0, 306, 161},
     AnchorLeft | AnchorTop | AnchorRight | AnchorBottom, nullptr},
    {Control::Button1, ControlKind::Button, "Button1", "OK", {106, 165, 59, 25},
     AnchorRight | AnchorBottom, tooltips::Button1},
    {Control::Button2, ControlKind::Button, "Button2", "終了", {250, 165, 59, 25},
     AnchorRight | AnchorBottom, tooltips::Button2},
    {Control::CheckBox1, ControlKind::CheckBox, "CheckBox1", "半角排他モード", {0, 170, 97, 17},
     AnchorLeft | AnchorBottom, tooltips::CheckBox1},
    {Control::Button3, ControlKind::Button, "Button3", "クリア", {178, 165, 59, 25},
     AnchorRight | AnchorBottom, tooltips::Button3},
};

inline constexpr std::size_t Form1ControlCount = std::size(Form1Controls);

// "前後を残して修復", in the text box's context menu: the whole text repaired
// in place.
inline constexpr char Action1Caption[] = "前後を残して修復";

// What the window can be told to do, by a control, a menu item or a key.
enum class Command {
  Restore,  // "OK"
  Close,    // "終了"
  Clear,    // "クリア"
  Repair,   // "前後を残して修復"
  Undo,
  Redo,
};

// The window's keys, Ctrl held with each, wherever the focus is in the
// window. Shift with Q or R does as Q or R alone, as the Windows window has
// always had it.
struct KeyBinding {
  char letter;
  bool shift;
  Command command;
};

inline constexpr KeyBinding Form1Keys[] = {
    {'Z', false, Command::Undo}, {'Z', true, Command::Redo}, {'Y', false, Command::Redo},
    {'Q', false, Command::Close}, {'Q', true, Command::Close},
    {'R', false, Command::Repair}, {'R', true, Command::Repair},
};

}  // namespace kotonami::window
