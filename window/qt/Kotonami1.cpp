#include "Kotonami1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPoint>
#include <QProxyStyle>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolTip>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "Application.h"
#include "Cp932Text.h"
#include "EdgeAnchors.h"
#include "MemoClipboard.h"

namespace kotonami {
namespace {

using window::Command;
using window::Control;
using window::ControlKind;
using window::Form1Layout;

// Proportional Japanese gothic faces to use where the form's own font is not
// installed, the first one found winning; those installed also stand in, in
// order, for characters the font lacks.
const QStringList& FontSubstitutes() {
  static const QStringList substitutes{
      QStringLiteral("VL PGothic"), QStringLiteral("IPAPGothic"),
      QStringLiteral("Noto Sans CJK JP"), QStringLiteral("TakaoPGothic")};
  return substitutes;
}

// The installed ones of the stored families and, after them, the substitutes,
// in that order. A family that is asked for but not installed costs Qt a
// search through every installed font for each script it draws.
QStringList InstalledFamilies(const QStringList& stored) {
  const QStringList installed = QFontDatabase::families();
  QStringList families;
  for (const QString& family : stored) {
    // The stored name may be a localized one, which only an alias lookup knows.
    if (installed.contains(family, Qt::CaseInsensitive) || QFontDatabase::hasFamily(family))
      families.append(family);
  }
  for (const QString& family : FontSubstitutes()) {
    if (installed.contains(family, Qt::CaseInsensitive) && !families.contains(family))
      families.append(family);
  }
  return families.isEmpty() ? stored : families;
}

// Whether the form's font has the families, size and hinting it is given.
// (Stored forms hold font sizes in points only: the pixel height is set here,
// whatever the screen's resolution.)
bool IsCompleted(const QFont& font, const QStringList& families) {
  return font.families() == families && font.pixelSize() == Form1Layout.fontPixelHeight &&
         font.hintingPreference() == QFont::PreferFullHinting;
}

// The check box's stored width fits its caption in the form's own font; the
// substitute gothic is wider, so a 13-pixel box sits closer to its caption
// and the caption shows whole.
class CompactCheckBoxStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    switch (metric) {
      case PM_IndicatorWidth:
      case PM_IndicatorHeight:
        return 13;
      case PM_CheckBoxLabelSpacing:
        return 2;
      default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
  }
};

// Takes a drag only when it carries URLs, and only as a copy: the window
// reads the file and must never let the source move it away.
void AcceptUrls(QDropEvent* event) {
  if (event->mimeData()->hasUrls() && event->possibleActions().testFlag(Qt::CopyAction)) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  }
}

// The local file that a dropped URI names (RFC 8089): its percent-encoded
// path decoded to the exact bytes, since a file name need not be UTF-8 (an old
// archive's Shift_JIS names arrive as "%82%A0"). None for another scheme, a
// host other than this one, a relative path, or a NUL in the path, which no
// file name holds and which would cut the path short.
std::optional<std::filesystem::path> LocalPathOf(const QUrl& url) {
  if (url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0) return std::nullopt;
  const QString host = url.host();
  if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) {
    return std::nullopt;
  }
  const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  if (!path.startsWith('/') || path.contains('\0')) return std::nullopt;
  return std::filesystem::path(path.toStdString());
}

bool IsReturn(const QKeyEvent& key) {
  return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
         (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool IsBackspace(const QKeyEvent& key) {
  return key.key() == Qt::Key_Backspace &&
         (key.modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier;
}

// Backspace right after a character shown with a form selector takes the
// character and its selector together: taking the selector alone would change
// the character's bytes and nothing to see.
bool DeleteCharacterWithSelectorBefore(QPlainTextEdit& box) {
  QTextCursor cursor = box.textCursor();
  if (cursor.hasSelection() || cursor.atStart()) return false;
  const QChar before = box.document()->characterAt(cursor.position() - 1);
  if (!IsCp932FormSelector(before.unicode())) return false;
  cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  return true;
}

QString ToQString(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

std::u16string ToU16(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// The text box, whose copies and drags leave as plain text beside the
// program's own format, and whose pastes of that format give the bytes back.
class MemoEdit : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;

 protected:
  QMimeData* createMimeDataFromSelection() const override {
    QMimeData* data = QPlainTextEdit::createMimeDataFromSelection();
    const window::CopiedText copied = window::CopyFromMemo(ToU16(data->text()));
    data->setText(ToQString(copied.plain));
    data->setData(QString::fromLatin1(window::MemoBytesFormat),
                  QByteArray::fromStdString(copied.bytes));
    return data;
  }

  void insertFromMimeData(const QMimeData* source) override {
    const QString format = QString::fromLatin1(window::MemoBytesFormat);
    if (!source->hasText() || !source->hasFormat(format)) {
      QPlainTextEdit::insertFromMimeData(source);
      return;
    }
    const QByteArray bytes = source->data(format);
    insertPlainText(ToQString(window::PasteIntoMemo(
        ToU16(source->text()), std::string_view(bytes.constData(), bytes.size()))));
    ensureCursorVisible();
  }
};

// Hears, from the application, each key and mouse button pressed anywhere in
// the program, and passes them on untouched.
class InputWatcher : public QObject {
 public:
  InputWatcher(QObject* parent, std::function<void()> heard)
      : QObject(parent), heard_(std::move(heard)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::MouseButtonPress:
      case QEvent::NonClientAreaMouseButtonPress:
        heard_();
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> heard_;
};

QRect ToQRect(const window::Rect& place) {
  return {place.left, place.top, place.width, place.height};
}

}  // namespace

TForm1::TForm1(QWidget* parent, WindowServices services)
    : QWidget(parent), core_(*this, std::move(services)) {
  setObjectName(QStringLiteral("TForm1"));
  resize(Form1Layout.clientSize.width, Form1Layout.clientSize.height);
  // The font before the controls: completed in changeEvent, it is the one
  // the text box lays its text out in, once.
  QFont font;
  font.setFamilies({QString::fromUtf8(Form1Layout.fontFace)});
  setFont(font);
  setWindowTitle(QString::fromUtf8(Form1Layout.caption));
  CreateControls();
  UseCompactCheckBox();
  // A top-level window's position is the window manager's to honour.
  move(Form1Layout.position.x, Form1Layout.position.y);
  auto* anchors = new EdgeAnchors(this);
  for (const window::ControlLayout& layout : window::Form1Controls) {
    anchors->Anchor(ControlWidget(layout.control), layout.anchors);
  }
  ConnectCommand(Button1, Command::Restore);
  ConnectCommand(Button2, Command::Close);
  ConnectCommand(Button3, Command::Clear);
  AddKeyboardCommands();
  FormCreate();
}

TForm1::~TForm1() = default;

// The controls as the stored layout places them, created in tab order.
void TForm1::CreateControls() {
  for (const window::ControlLayout& layout : window::Form1Controls) {
    QWidget* control = nullptr;
    switch (layout.kind) {
      case ControlKind::Memo: {
        auto* memo = new MemoEdit(this);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        memo->setTabChangesFocus(true);
        memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        control = memo;
        break;
      }
      case ControlKind::Button: {
        // No button is the window's default one: Return in the box is a line break.
        auto* button = new QPushButton(QString::fromUtf8(layout.caption), this);
        button->setAutoDefault(false);
        button->setDefault(false);
        control = button;
        break;
      }
      case ControlKind::CheckBox: {
        auto* checkBox = new QCheckBox(QString::fromUtf8(layout.caption), this);
        checkBox->setTristate(false);
        control = checkBox;
        break;
      }
    }
    control->setObjectName(QString::fromUtf8(layout.name));
    control->setGeometry(ToQRect(layout.place));
    if (layout.toolTip != nullptr) control->setToolTip(QString::fromUtf8(layout.toolTip));
    const auto index = static_cast<std::size_t>(layout.control);
    if (index > 0) QWidget::setTabOrder(controls_[index - 1], control);
    controls_[index] = control;
  }
  Memo1 = static_cast<QPlainTextEdit*>(ControlWidget(Control::Memo1));
  Button1 = static_cast<QPushButton*>(ControlWidget(Control::Button1));
  Button2 = static_cast<QPushButton*>(ControlWidget(Control::Button2));
  CheckBox1 = static_cast<QCheckBox*>(ControlWidget(Control::CheckBox1));
  Button3 = static_cast<QPushButton*>(ControlWidget(Control::Button3));
}

QWidget* TForm1::ControlWidget(Control control) const {
  return controls_[static_cast<std::size_t>(control)];
}

void TForm1::ConnectCommand(QPushButton* button, Command command) {
  connect(button, &QPushButton::clicked, this, [this, command] { core_.Execute(command); });
}

void TForm1::AddKeyboardCommands() {
  // Return on a focused button presses it, as Space does; no button is the
  // default one, so Return in the text box stays a line break.
  for (QPushButton* button : {Button1, Button2, Button3}) button->installEventFilter(this);
  Memo1->installEventFilter(this);

  // Window-wide, so that Ctrl+Z takes back "OK" with the focus still on the
  // button. The text box handles the keys it knows itself while it has the
  // focus; these reach it from anywhere else in the window.
  for (const Command command : {Command::Undo, Command::Redo, Command::Close, Command::Repair}) {
    QList<QKeySequence> keys;
    for (const window::KeyBinding& binding : window::Form1Keys) {
      if (binding.command != command) continue;
      const Qt::KeyboardModifiers modifiers =
          Qt::ControlModifier | (binding.shift ? Qt::ShiftModifier : Qt::NoModifier);
      keys.append(QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(binding.letter))));
    }
    auto* action = new QAction(this);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, command] { core_.Execute(command); });
    addAction(action);
    if (command == Command::Repair) Action1 = action;
  }
  Action1->setText(QString::fromUtf8(window::Action1Caption));
  Action1->setObjectName(QStringLiteral("Action1"));
  Action1->setToolTip(QString::fromUtf8(window::tooltips::Action1));
  Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Memo1, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
    std::unique_ptr<QMenu> menu(CreateMemo1Menu(position));
    menu->exec(Memo1->viewport()->mapToGlobal(position));
  });
}

QMenu* TForm1::CreateMemo1Menu(const QPoint& position) {
  QMenu* menu = Memo1->createStandardContextMenu(position);
  menu->setToolTipsVisible(true);
  menu->addSeparator();
  menu->addAction(Action1);
  return menu;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  const auto& key = *static_cast<QKeyEvent*>(event);
  if (watched == Memo1) {
    return !Memo1->isReadOnly() && IsBackspace(key) && DeleteCharacterWithSelectorBefore(*Memo1);
  }
  auto* button = qobject_cast<QPushButton*>(watched);
  if (button == nullptr || !IsReturn(key)) return false;
  button->click();
  return true;
}

void TForm1::changeEvent(QEvent* event) {
  // The stored form sets its font before it builds the controls; completing
  // it here means the text box lays out its text once, in the final font.
  if (event->type() == QEvent::FontChange) UseStoredFont();
  QWidget::changeEvent(event);
}

void TForm1::UseStoredFont() {
  QFont stored = font();
  const QStringList families = InstalledFamilies(stored.families());
  if (IsCompleted(stored, families)) return;  // this change is the completion itself
  stored.setFamilies(families);
  stored.setPixelSize(Form1Layout.fontPixelHeight);
  // Full hinting keeps the small Japanese glyphs crisp, and lays out the
  // first long restored text about three times faster than the default.
  stored.setHintingPreference(QFont::PreferFullHinting);
  setFont(stored);
}

void TForm1::UseCompactCheckBox() {
  auto* style = new CompactCheckBoxStyle;
  style->setParent(this);  // a widget does not own the style it is given
  CheckBox1->setStyle(style);
}

void TForm1::FormCreate() {
  // Drops land on the window wherever they fall: the text box would insert a
  // dropped file's URL as text, so it takes none itself.
  setAcceptDrops(true);
  Memo1->setAcceptDrops(false);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) { AcceptUrls(event); }

void TForm1::dragMoveEvent(QDragMoveEvent* event) { AcceptUrls(event); }

void TForm1::dropEvent(QDropEvent* event) {
  AcceptUrls(event);
  if (!event->isAccepted()) return;
  const QList<QUrl> urls = event->mimeData()->urls();
  if (!urls.isEmpty()) WMDropFiles(urls.first());  // further items are ignored
}

// An item that is no local file (a web link, a file on another host) is
// treated like a file that cannot be opened: the box keeps its content.
void TForm1::WMDropFiles(const QUrl& firstDropped) {
  if (const std::optional<std::filesystem::path> path = LocalPathOf(firstDropped)) {
    core_.WMDropFiles(*path);
  }
}

std::u16string TForm1::MemoShown() const { return ToU16(Memo1->toPlainText()); }

void TForm1::ReplaceMemo(std::u16string_view shown) {
  const QString text = ToQString(shown);
  // Replacing through a cursor keeps the undo history that setPlainText
  // would clear, and the edit block makes the whole replacement one step.
  QTextCursor cursor(Memo1->document());
  cursor.beginEditBlock();
  cursor.select(QTextCursor::Document);
  cursor.insertText(text);
  cursor.endEditBlock();
  // The document merges a typed character into the insertion before it while
  // it counts as modified; cleared, typing after a command is an edit of its
  // own, taken back before the command. Nothing here saves, so the flag
  // serves nothing else.
  Memo1->document()->setModified(false);
  Memo1->moveCursor(QTextCursor::Start);
}

void TForm1::UndoMemo() { Memo1->undo(); }

void TForm1::RedoMemo() { Memo1->redo(); }

bool TForm1::IsChecked(Control checkBox) const {
  return static_cast<QCheckBox*>(ControlWidget(checkBox))->isChecked();
}

void TForm1::SetMemoReadOnly(bool readOnly) { Memo1->setReadOnly(readOnly); }

void TForm1::EnableControl(Control control, bool enabled) {
  ControlWidget(control)->setEnabled(enabled);
}

void TForm1::SetTitle(std::string_view utf8) {
  setWindowTitle(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

void TForm1::ShowBusyCursor(bool busy) {
  if (busy) {
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
  } else {
    QGuiApplication::restoreOverrideCursor();
  }
}

void TForm1::ShowError(std::string_view utf8) { ShowException(utf8); }

void TForm1::ShowWarning(std::string_view utf8) {
  auto* box = new QMessageBox(QMessageBox::Warning, QString::fromUtf8(window::ApplicationTitle),
                              QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())),
                              QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

// Near the box's top left corner, as wide as the box allows, in the
// colours of a tool tip and the window's font.
void TForm1::ShowHint(std::string_view utf8) {
  if (hint_ == nullptr) {
    hint_ = new QLabel(this, Qt::ToolTip | Qt::BypassGraphicsProxyWidget);
    hint_->setObjectName(QStringLiteral("Hint"));
    hint_->setWordWrap(true);
    hint_->setPalette(QToolTip::palette());
    hint_->setAutoFillBackground(true);
    hint_->setFrameStyle(QFrame::Box | QFrame::Plain);
    hint_->setMargin(4);
    hint_->setFont(font());  // a window of its own inherits none
    inputWatcher_ = new InputWatcher(this, [this] { core_.UserInput(); });
  }
  constexpr int kInset = 8;
  hint_->setText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
  hint_->setFixedWidth(std::max(Memo1->width() - 2 * kInset, 120));
  hint_->adjustSize();
  hint_->move(Memo1->mapToGlobal(QPoint(kInset, kInset)));
  hint_->show();
  qApp->installEventFilter(inputWatcher_);
}

void TForm1::HideHint() {
  if (hint_ == nullptr) return;
  qApp->removeEventFilter(inputWatcher_);
  hint_->hide();
}

QLabel* TForm1::ShownHint() const {
  return hint_ != nullptr && hint_->isVisible() ? hint_ : nullptr;
}

void TForm1::Close() { close(); }

// Queued to the window's thread; dropped with the window if it goes first.
void TForm1::PostLoadFinished(unsigned number) {
  QMetaObject::invokeMethod(
      this, [this, number] { core_.LoadFinished(number); }, Qt::QueuedConnection);
}

}  // namespace kotonami
