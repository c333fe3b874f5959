// The text box's CP932 boundary on its own: what bytes show as, what
// characters encode to, and that every byte string comes back unchanged.
#include <QTest>

#include <random>
#include <string>

#include "Cp932Text.h"

using kotonami::Cp932EscapeBase;
using kotonami::Cp932FromDisplay;
using kotonami::Cp932ToDisplay;

namespace {

// The display character expected for a byte shown undecoded: the base plus the byte's value, so
// 0x82 gives Cp932EscapeBase + 0x82.
QString Escape(unsigned char byte) { return QString(QChar(Cp932EscapeBase + byte)); }

std::string Std(const QByteArray& bytes) { return bytes.toStdString(); }

// Equal bytes here prove only that the two conversions undo each other; a wrong but reversible
// mapping would pass, which is why the tables below also pin exact results.
QByteArray RoundTrip(const QByteArray& bytes) {
  return QByteArray::fromStdString(Cp932FromDisplay(Cp932ToDisplay(Std(bytes))));
}

// Random texts that lean on what is hard to keep: lead bytes in runs, line
// breaks between lead and trail bytes, ESC and 0x1A. No NUL: texts never hold one.
QByteArray RandomText(std::mt19937& random) {
  static constexpr unsigned char kTricky[] = {0x81, 0x82, 0x87, 0x9F, 0xE0, 0xED, 0xEE, 0xFA,
                                              0xFC, 0xFD, 0xFF, 0x80, 0xA0, 0x0D, 0x0A, 0x1B,
                                              0x1A, 0x7F, 0x40, 0xA1};
  std::uniform_int_distribution<int> length(0, 64);
  std::uniform_int_distribution<int> anyByte(1, 255);
  std::uniform_int_distribution<int> tricky(0, std::size(kTricky) - 1);
  // Half the draws come from the list, so a given listed byte turns up with chance 1/40 + 1/510,
  // about 2.7%, against 0.4% from an even draw. Lead bytes next to line breaks would otherwise be
  // rare.
  std::bernoulli_distribution pickTricky(0.5);
  QByteArray text;
  for (int i = length(random); i > 0; --i) {
    text.append(static_cast<char>(pickTricky(random) ? kTricky[tricky(random)] : anyByte(random)));
  }
  return text;
}

}  // namespace

// Qt Test runs showsBytes and encodesCharacters once for each row of the _data slot of the same
// name; the other tests loop over inputs too many to list. Q_OBJECT in a .cpp file needs the moc
// include at the end.
class Cp932TextTest : public QObject {
  Q_OBJECT

 private slots:
  void showsBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("ASCII, backslash and tilde as themselves")
        << QByteArray("a\\~ z") << QStringLiteral("a\\~ z");
    QTest::newRow("ESC, 0x1A, 0x1C and 0x7F as themselves")
        << QByteArray("\x1B\x1A\x1C\x7F") << QStringLiteral("\x1B\x1A\x1C\x7F");
    QTest::newRow("hiragana and kanji") << QByteArray("\x82\xA0\x88\x9F") << QStringLiteral("あ亜");
    QTest::newRow("half-width katakana") << QByteArray("\xB1\xDF") << QStringLiteral("ｱﾟ");
    QTest::newRow("NEC and IBM extensions")
        << QByteArray("\x87\x40\x87\x8A\x87\x54\xFA\x40") << QStringLiteral("①㈱Ⅰⅰ");
    QTest::newRow("line feed") << QByteArray("a\nb") << QStringLiteral("a\nb");
    // Only the CR is escaped; the line feed after it stays a plain line break.
    QTest::newRow("CR escaped") << QByteArray("a\r\nb")
                                << QStringLiteral("a") + Escape(0x0D) + QStringLiteral("\nb");
    QTest::newRow("lone lead byte at the end") << QByteArray("a\x82") << QStringLiteral("a") + Escape(0x82);
    // The line feed is not taken as a trail byte, and 0xA0 does not join 0x82 across it to make あ,
    // so each is escaped alone.
    QTest::newRow("lead byte before a line feed")
        << QByteArray("\x82\n\xA0") << Escape(0x82) + QStringLiteral("\n") + Escape(0xA0);
    QTest::newRow("bytes that start no character")
        << QByteArray("\x80\xA0\xFD\xFE\xFF")
        << Escape(0x80) + Escape(0xA0) + Escape(0xFD) + Escape(0xFE) + Escape(0xFF);
    // Duplicate codes decode to a character whose own code is another one.
    QTest::newRow("NEC duplicate of a JIS symbol (0x8790, as 0x81E0)")
        << QByteArray("\x87\x90") << Escape(0x87) + Escape(0x90);
    // Both bytes are escaped, even 0x40, which alone would show as "@": shown as its character,
    // the pair would come back as FA 40.
    QTest::newRow("NEC-selected IBM extension (0xED40, as 0xFA5C)")
        << QByteArray("\xED\x40") << Escape(0xED) + Escape(0x40);
    QTest::newRow("IBM duplicate of an NEC numeral (0xFA4A, as 0x8754)")
        << QByteArray("\xFA\x4A") << Escape(0xFA) + Escape(0x4A);
    // Here only the lead byte is escaped, and the space is read afresh as itself.
    QTest::newRow("lead byte with an invalid trail byte")
        << QByteArray("\x82\x20x") << Escape(0x82) + QStringLiteral(" x");
  }
  void showsBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(Cp932ToDisplay(Std(bytes)), shown);
    QCOMPARE(RoundTrip(bytes), bytes);
  }

  void encodesCharacters_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("typed Japanese") << QStringLiteral("あ亜ｱ①") << QByteArray("\x82\xA0\x88\x9F\xB1\x87\x40");
    QTest::newRow("escape characters as their bytes")
        << Escape(0x82) + QStringLiteral("\n") + Escape(0x0D) << QByteArray("\x82\n\r");
    QTest::newRow("letter CP932 lacks") << QStringLiteral("caf\u00E9") << QByteArray("caf?");
    // QString holds this emoji as two UTF-16 units, yet one "?" is expected: replacement goes by
    // character, not by unit.
    QTest::newRow("emoji, one question mark") << QStringLiteral("a\U0001F600b") << QByteArray("a?b");
    QTest::newRow("lone surrogate") << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b")
                                    << QByteArray("a?b");
    QTest::newRow("missing character between escapes")
        << Escape(0xFF) + QStringLiteral("\u00E9") + Escape(0xFF) << QByteArray("\xFF?\xFF");
  }
  void encodesCharacters() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(QByteArray::fromStdString(Cp932FromDisplay(text)), bytes);
  }

  void everyByteAndPairComesBack() {
    for (int first = 1; first < 256; ++first) {
      // A second value of 0 means no second byte, so the loops try 255 single bytes and 255 * 255
      // pairs.
      for (int second = 0; second < 256; ++second) {
        QByteArray bytes;
        bytes.append(static_cast<char>(first));
        if (second != 0) bytes.append(static_cast<char>(second));
        if (RoundTrip(bytes) != bytes) QFAIL(qPrintable("changed: " + bytes.toHex(' ')));
      }
    }
  }

  void randomTextsComeBack() {
    // The fixed seed repeats the texts on one standard library, but the distributions may differ
    // on another; rely on the hex in the failure message to reproduce a case.
    std::mt19937 random(20261215);
    for (int i = 0; i < 5000; ++i) {
      const QByteArray text = RandomText(random);
      if (RoundTrip(text) != text) QFAIL(qPrintable("changed: " + text.toHex(' ')));
    }
  }

  // Editing one place of the shown text changes no byte elsewhere: the bytes
  // of the text before and after an inserted character stay as they were.
  void insertingChangesNoOtherByte() {
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i) {
      const QByteArray before = RandomText(random);
      const QByteArray after = RandomText(random);
      // The halves are converted apart, so a lead byte ending the first is already an escape. With
      // 0x82 there, the result is 82 82 A0, although those bytes read afresh would pair as 82 82.
      const QString shown = Cp932ToDisplay(Std(before)) + QStringLiteral("あ") +
                            Cp932ToDisplay(Std(after));
      const QByteArray expected = before + QByteArray("\x82\xA0") + after;
      if (QByteArray::fromStdString(Cp932FromDisplay(shown)) != expected) {
        QFAIL(qPrintable("changed: " + before.toHex(' ') + " | " + after.toHex(' ')));
      }
    }
  }
};

// No application object is created, which is enough for string conversions; a test that needs
// widgets or an event loop would need another main macro.
QTEST_APPLESS_MAIN(Cp932TextTest)
#include "cp932_text_test.moc"
