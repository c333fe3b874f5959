#include "Kotonami1.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QMimeData>
#include <QPoint>
#include <QProxyStyle>
#include <QUrl>

#include <utility>

#include "Cp932Text.h"
#include "EdgeAnchors.h"
#include "ui_Kotonami1.h"

namespace kotonami {
namespace {

// A stored form keeps no position for a top-level window, only its size.
constexpr QPoint kStoredPosition(213, 120);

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

}  // namespace

TForm1::TForm1(QWidget* parent, WindowServices services)
    : QWidget(parent), ui_(std::make_unique<Ui::TForm1>()), services_(std::move(services)) {
  ui_->setupUi(this);
  Memo1 = ui_->Memo1;
  Button1 = ui_->Button1;
  Button2 = ui_->Button2;
  CheckBox1 = ui_->CheckBox1;
  Button3 = ui_->Button3;
  UseCompactCheckBox();
  move(kStoredPosition);
  (new EdgeAnchors(this))->AnchorNamedChildren();
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  FormCreate();
}

TForm1::~TForm1() = default;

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

std::string TForm1::MemoText() const { return Cp932FromDisplay(Memo1->toPlainText()); }

void TForm1::SetMemoText(std::string_view bytes) { Memo1->setPlainText(Cp932ToDisplay(bytes)); }

void TForm1::FormCreate() {
  // Drops land on the window wherever they fall: the text box would insert a
  // dropped file's URL as text, so it takes none itself.
  setAcceptDrops(true);
  Memo1->setAcceptDrops(false);
}

void TForm1::Button1Click() {
  const std::string text = MemoText();
  const bool HalfWidthExclusive = CheckBox1->isChecked();
  SetMemoText(services_.restoreText(text, HalfWidthExclusive));
}

void TForm1::Button2Click() { close(); }

void TForm1::Button3Click() { SetMemoText({}); }

void TForm1::dragEnterEvent(QDragEnterEvent* event) { AcceptUrls(event); }

void TForm1::dragMoveEvent(QDragMoveEvent* event) { AcceptUrls(event); }

void TForm1::dropEvent(QDropEvent* event) {
  AcceptUrls(event);
  if (!event->isAccepted()) return;
  const QList<QUrl> urls = event->mimeData()->urls();
  if (!urls.isEmpty()) WMDropFiles(urls.first());  // further items are ignored
}

void TForm1::WMDropFiles(const QUrl& firstDropped) {
  // An item that is no local file (a web link) is treated like a file that
  // cannot be opened: the box keeps its content.
  if (!firstDropped.isLocalFile()) return;
  const std::filesystem::path path(QFile::encodeName(firstDropped.toLocalFile()).toStdString());
  try {
    const std::optional<std::string> text = services_.readDroppedFile(path);
    if (text) SetMemoText(*text);
  } catch (...) {
    // Whatever failed once the path was taken, the box is left empty rather
    // than holding part of a file.
    SetMemoText({});
  }
}

}  // namespace kotonami
