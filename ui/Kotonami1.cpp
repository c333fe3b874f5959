#include "Kotonami1.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPoint>
#include <QProxyStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <chrono>
#include <stdexcept>
#include <utility>

#include "Application.h"
#include "Cp932Text.h"
#include "EdgeAnchors.h"
#include "ToolTips.h"
#include "ui_Kotonami1.h"

namespace kotonami {
namespace {

// A stored form keeps no position for a top-level window, only its size.
constexpr QPoint kStoredPosition(213, 120);

// A drop waits this long for its file before the window shows that it is
// loading; most files are read by then, and the window never flickers.
constexpr std::chrono::milliseconds kQuickLoad(50);
// How often the window looks in on a load that takes longer.
constexpr std::chrono::milliseconds kLoadPollInterval(20);
constexpr std::size_t kMebibyte = 1024 * 1024;

// The form's font is 12 pixels high whatever the screen's resolution; stored
// forms hold font sizes in points only.
constexpr int kFontPixelSize = 12;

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
bool IsCompleted(const QFont& font, const QStringList& families) {
  return font.families() == families && font.pixelSize() == kFontPixelSize &&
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

QString FromUtf16(const std::u16string& text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

std::u16string_view Utf16Of(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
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

}  // namespace

TForm1::TForm1(QWidget* parent, WindowServices services)
    : QWidget(parent), ui_(std::make_unique<Ui::TForm1>()), services_(std::move(services)) {
  ui_->setupUi(this);
  Memo1 = ui_->Memo1;
  Button1 = ui_->Button1;
  Button2 = ui_->Button2;
  CheckBox1 = ui_->CheckBox1;
  Button3 = ui_->Button3;
  storedTitle_ = windowTitle();
  UseCompactCheckBox();
  UseToolTips();
  move(kStoredPosition);
  (new EdgeAnchors(this))->AnchorNamedChildren();
  connect(Button1, &QPushButton::clicked, this, Guarded(&TForm1::Button1Click));
  connect(Button2, &QPushButton::clicked, this, Guarded(&TForm1::Button2Click));
  connect(Button3, &QPushButton::clicked, this, Guarded(&TForm1::Button3Click));
  AddKeyboardCommands();
  AddRepairCommand();
  loadPoll_.setInterval(kLoadPollInterval);
  connect(&loadPoll_, &QTimer::timeout, this, &TForm1::PollLoad);
  FormCreate();
}

TForm1::~TForm1() { EndLoad(); }

// A handler's exception is shown here, inside the slot: Qt's signal delivery
// must not be unwound through (it leaks the event being delivered, or worse),
// so it never reaches the application's own last resort.
std::function<void()> TForm1::Guarded(void (TForm1::*handler)()) {
  return [this, handler] {
    try {
      (this->*handler)();
    } catch (const std::exception& error) {
      ShowException(error);
    }
  };
}

void TForm1::AddKeyboardCommands() {
  // Return on a focused button presses it, as Space does; no button is the
  // default one, so Return in the text box stays a line break.
  for (QPushButton* button : {Button1, Button2, Button3}) button->installEventFilter(this);
  Memo1->installEventFilter(this);

  // Window-wide, so that Ctrl+Z takes back "OK" with the focus still on the
  // button. The text box handles the keys it knows itself while it has the
  // focus; these reach it from anywhere else in the window.
  const auto addCommand = [this](const QList<QKeySequence>& keys, auto handler) {
    auto* action = new QAction(this);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, handler);
    addAction(action);
  };
  addCommand({QKeySequence(Qt::CTRL | Qt::Key_Z)}, [this] {
    if (!Memo1->isReadOnly()) Memo1->undo();
  });
  addCommand({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)},
             [this] {
               if (!Memo1->isReadOnly()) Memo1->redo();
             });
  addCommand({QKeySequence(Qt::CTRL | Qt::Key_Q)}, [this] { Button2Click(); });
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
  stored.setPixelSize(kFontPixelSize);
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

void TForm1::UseToolTips() {
  Button1->setToolTip(QString::fromUtf8(tooltips::Button1));
  Button2->setToolTip(QString::fromUtf8(tooltips::Button2));
  CheckBox1->setToolTip(QString::fromUtf8(tooltips::CheckBox1));
  Button3->setToolTip(QString::fromUtf8(tooltips::Button3));
}

std::string TForm1::MemoText() const { return Cp932FromDisplay(Utf16Of(Memo1->toPlainText())); }

void TForm1::SetMemoText(std::string_view bytes) {
  ReplaceMemo1(FromUtf16(Cp932ToDisplay(bytes)));
}

void TForm1::ReplaceMemo1(const QString& text) {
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

void TForm1::FormCreate() {
  // Drops land on the window wherever they fall: the text box would insert a
  // dropped file's URL as text, so it takes none itself.
  setAcceptDrops(true);
  Memo1->setAcceptDrops(false);
}

void TForm1::Button1Click() {
  if (IsLoading()) return;  // the box is about to change
  const std::string text = MemoText();
  const bool HalfWidthExclusive = CheckBox1->isChecked();
  SetMemoText(services_.restoreText(text, HalfWidthExclusive));
}

void TForm1::Button2Click() { close(); }

void TForm1::AddRepairCommand() {
  Action1 = new QAction(QStringLiteral("前後を残して修復"), this);
  Action1->setObjectName(QStringLiteral("Action1"));
  Action1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  Action1->setShortcutContext(Qt::WindowShortcut);  // wherever the focus is, as Ctrl+Z
  Action1->setToolTip(QString::fromUtf8(tooltips::Action1));
  connect(Action1, &QAction::triggered, this, Guarded(&TForm1::Action1Execute));
  addAction(Action1);
  Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Memo1, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
    std::unique_ptr<QMenu> menu(CreateMemo1Menu(position));
    menu->exec(Memo1->viewport()->mapToGlobal(position));
  });
}

QMenu* TForm1::CreateMemo1Menu(const QPoint& position) {
  QMenu* menu = Memo1->createStandardContextMenu(position);
  menu->addSeparator();
  menu->addAction(Action1);
  return menu;
}

// The repair reads the box's Shift_JIS bytes and gives back the whole text in
// UTF-8, which the box shows as it is: characters that Shift_JIS lacks (from
// an encoded word in UTF-8, say) show too. Its line breaks become the box's
// own, as a dropped file's do.
void TForm1::Action1Execute() {
  if (IsLoading()) return;  // the box is about to change
  QString text = QString::fromStdString(services_.repairText(MemoText()));
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  ReplaceMemo1(text);
}

// While a file loads, "クリア" gives up on it and leaves the box as it was.
void TForm1::Button3Click() {
  if (IsLoading()) {
    EndLoad();
    return;
  }
  SetMemoText({});
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) { AcceptUrls(event); }

void TForm1::dragMoveEvent(QDragMoveEvent* event) { AcceptUrls(event); }

void TForm1::dropEvent(QDropEvent* event) {
  AcceptUrls(event);
  if (!event->isAccepted()) return;
  const QList<QUrl> urls = event->mimeData()->urls();
  if (!urls.isEmpty()) WMDropFiles(urls.first());  // further items are ignored
}

void TForm1::WMDropFiles(const QUrl& firstDropped) {
  // An item that is no local file (a web link, a file on another host) is
  // treated like a file that cannot be opened: the box keeps its content.
  const std::optional<std::filesystem::path> path = LocalPathOf(firstDropped);
  if (!path) return;
  EndLoad();  // a new drop gives up on a load still running
  loadingName_ = QFile::decodeName(QByteArray::fromStdString(path->filename().string()));
  try {
    load_.emplace(*path, services_.readDroppedFile);
  } catch (...) {
    SetMemoText({});  // no thread to read with: as for any failure once the path was taken
    return;
  }
  if (load_->Finished(kQuickLoad)) {
    FinishLoad();
    return;
  }
  ShowLoading(true);
  loadPoll_.start();
}

void TForm1::PollLoad() {
  if (load_ && load_->Finished()) FinishLoad();
}

void TForm1::FinishLoad() {
  const std::optional<DroppedFile> file = load_->TakeIfRead();
  EndLoad();
  HandOver(
      file, [this](std::string_view text) { SetMemoText(text); }, [this] { ShowTooLarge(); });
}

void TForm1::EndLoad() {
  if (!load_) return;
  load_.reset();
  loadPoll_.stop();
  ShowLoading(false);
}

// While a file loads, the title names it, the busy cursor shows, and the
// box and "OK" wait: the box is about to change.
void TForm1::ShowLoading(bool loading) {
  if (loading == loadingShown_) return;
  loadingShown_ = loading;
  Memo1->setReadOnly(loading);
  Button1->setEnabled(!loading);
  setWindowTitle(loading ? QStringLiteral("%1 - %2 を読み込み中…").arg(storedTitle_, loadingName_)
                         : storedTitle_);
  if (loading) {
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
  } else {
    QGuiApplication::restoreOverrideCursor();
  }
}

// Shown without waiting for the user, so that the drop that led here ends.
void TForm1::ShowTooLarge() {
  const QString text =
      QStringLiteral("「%1」は大きすぎるため読み込めません。読み込めるファイルは %2 MB までです。")
          .arg(loadingName_)
          .arg(MaxDroppedFileBytes / kMebibyte);
  auto* box = new QMessageBox(QMessageBox::Warning, QString::fromUtf8(ApplicationTitle), text,
                              QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

}  // namespace kotonami
