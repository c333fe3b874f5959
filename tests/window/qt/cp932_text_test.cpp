// The text box's CP932 boundary on its own: what bytes show as, what
// characters encode to, and that every byte string comes back unchanged.
#include <QTest>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>

#include "Cp932Text.h"
#include "Iconv.h"

using kotonami::Cp932EscapeBase;
using kotonami::Cp932FromDisplay;
using kotonami::Cp932ToDisplay;

namespace {

// Stands for one raw byte as one character: byte 0x82 becomes the code point Cp932EscapeBase +
// 0x82. The expected texts below use it wherever a byte belongs to no character.
QString Escape(unsigned char byte) { return QString(QChar(Cp932EscapeBase + byte)); }

// The character as the box shows it, with the selector of its `form`-th other
// CP932 form after it (0: the form it encodes to, no selector).
QString Formed(const QString& character, int form) {
  // Forms count from 1 but the selectors from 0, so form 2 takes Cp932FormSelectors[1]. The
  // selector goes after its character, never before it.
  return form == 0 ? character : character + QChar(kotonami::Cp932FormSelectors[form - 1]);
}

QString Shown(const QByteArray& bytes) {
  return QString::fromStdU16String(Cp932ToDisplay(bytes.toStdString()));
}

QByteArray BytesOf(const QString& text) {
  // The size is passed along rather than found from a terminator, and lone surrogates reach the
  // encoder as they are. The view borrows the buffer of `text`, which outlives the call.
  return QByteArray::fromStdString(
      Cp932FromDisplay(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size())));
}

// Goes from bytes to text and back, the direction that must lose nothing. The other direction can
// lose: a letter CP932 lacks comes back as a question mark.
QByteArray RoundTrip(const QByteArray& bytes) { return BytesOf(Shown(bytes)); }

// Random texts that lean on what is hard to keep: lead bytes in runs, line
// breaks between lead and trail bytes, ESC and 0x1A. No NUL: texts never hold one.
QByteArray RandomText(std::mt19937& random) {
  static constexpr unsigned char kTricky[] = {0x81, 0x82, 0x87, 0x9F, 0xE0, 0xED, 0xEE, 0xFA,
                                              0xFC, 0xFD, 0xFF, 0x80, 0xA0, 0x0D, 0x0A, 0x1B,
                                              0x1A, 0x7F, 0x40, 0xA1};
  // Both bounds are included, so the empty text is drawn too.
  std::uniform_int_distribution<int> length(0, 64);
  // Drawn as int because the standard does not allow a character type for this distribution; the
  // cast to char comes when the byte is appended.
  std::uniform_int_distribution<int> anyByte(1, 255);
  // The upper bound is included, hence the size less one: 20 entries give the indexes 0 to 19.
  std::uniform_int_distribution<int> tricky(0, std::size(kTricky) - 1);
  std::bernoulli_distribution pickTricky(0.5);
  QByteArray text;
  // The length is drawn once, when the loop starts; the condition only counts it down.
  for (int i = length(random); i > 0; --i) {
    text.append(static_cast<char>(pickTricky(random) ? kTricky[tricky(random)] : anyByte(random)));
  }
  return text;
}

}  // namespace

// Qt Test runs each private slot as a test, and one with a `_data` partner once per row of that
// table. QFETCH finds a column by its name and type, so both must match the addColumn call. The
// slots share no state, so their order does not matter.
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
    // Each of these pairs is the form its character encodes to, so no selector is expected, though
    // Ⅰ, ⅰ and ㈱ have another form as well.
    QTest::newRow("NEC and IBM extensions")
        << QByteArray("\x87\x40\x87\x8A\x87\x54\xFA\x40") << QStringLiteral("①㈱Ⅰⅰ");
    QTest::newRow("line feed") << QByteArray("a\nb") << QStringLiteral("a\nb");
    QTest::newRow("CR escaped") << QByteArray("a\r\nb")
                                << QStringLiteral("a") + Escape(0x0D) + QStringLiteral("\nb");
    QTest::newRow("lone lead byte at the end") << QByteArray("a\x82") << QStringLiteral("a") + Escape(0x82);
    // 0x82 0xA0 together would be あ. With the line feed between them the two must not be joined,
    // and the line feed must stay a real one, so both bytes show escaped around it.
    QTest::newRow("lead byte before a line feed")
        << QByteArray("\x82\n\xA0") << Escape(0x82) + QStringLiteral("\n") + Escape(0xA0);
    QTest::newRow("bytes that start no character")
        << QByteArray("\x80\xA0\xFD\xFE\xFF")
        << Escape(0x80) + Escape(0xA0) + Escape(0xFD) + Escape(0xFE) + Escape(0xFF);
    // The bytes are 髙, 橋, 髙, 橋, with 髙 first as 0xEE 0xE0 and then as 0xFB 0xFC. Only the first
    // needs a selector, which gives five UTF-16 units for four characters.
    QTest::newRow("a form selector only after a character's other form")
        << QByteArray("\xEE\xE0\x8B\xB4\xFB\xFC\x8B\xB4")
        << Formed(QStringLiteral("髙"), 1) + QStringLiteral("橋髙橋");
    // 0x20 cannot be a trail byte, so only the lead byte is escaped and the space is read afresh
    // as itself instead of being swallowed.
    QTest::newRow("lead byte with an invalid trail byte")
        << QByteArray("\x82\x20x") << Escape(0x82) + QStringLiteral(" x");
  }
  void showsBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(Shown(bytes), shown);
    // A text can look right and still have lost which bytes it came from, so the way back is
    // checked for the same row.
    QCOMPARE(RoundTrip(bytes), bytes);
  }

  // Characters that CP932 holds in two or three places show as themselves
  // whichever form the bytes use, keep their bytes, and keep them through an
  // edit beside them.
  void twoFormCharactersShowAsThemselves_data() {
    // Form 0 is whichever form the character encodes to, not a fixed area of the code page: JIS
    // for ∵, NEC row 13 for Ⅰ, the IBM extension for 髙. Forms 1 and 2 are the others, told apart
    // by the selector.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("character");
    QTest::addColumn<int>("form");
    QTest::newRow("髙 NEC-selected (as ISO-2022-JP-MS restores it)")
        << QByteArray("\xEE\xE0") << QStringLiteral("髙") << 1;
    QTest::newRow("髙 IBM extension") << QByteArray("\xFB\xFC") << QStringLiteral("髙") << 0;
    QTest::newRow("﨑 NEC-selected") << QByteArray("\xED\x95") << QStringLiteral("﨑") << 1;
    QTest::newRow("﨑 IBM extension") << QByteArray("\xFA\xB1") << QStringLiteral("﨑") << 0;
    QTest::newRow("纊 NEC-selected, first of the area") << QByteArray("\xED\x40") << QStringLiteral("纊") << 1;
    QTest::newRow("≒ JIS") << QByteArray("\x81\xE0") << QStringLiteral("≒") << 0;
    QTest::newRow("≒ NEC row 13") << QByteArray("\x87\x90") << QStringLiteral("≒") << 1;
    QTest::newRow("∵ JIS") << QByteArray("\x81\xE6") << QStringLiteral("∵") << 0;
    QTest::newRow("∵ NEC row 13") << QByteArray("\x87\x9A") << QStringLiteral("∵") << 1;
    QTest::newRow("∵ IBM extension") << QByteArray("\xFA\x5B") << QStringLiteral("∵") << 2;
    QTest::newRow("￢ JIS") << QByteArray("\x81\xCA") << QStringLiteral("￢") << 0;
    QTest::newRow("￢ NEC-selected") << QByteArray("\xEE\xF9") << QStringLiteral("￢") << 1;
    QTest::newRow("￢ IBM extension") << QByteArray("\xFA\x54") << QStringLiteral("￢") << 2;
    QTest::newRow("Ⅰ NEC row 13") << QByteArray("\x87\x54") << QStringLiteral("Ⅰ") << 0;
    QTest::newRow("Ⅰ IBM extension") << QByteArray("\xFA\x4A") << QStringLiteral("Ⅰ") << 1;
    QTest::newRow("ⅰ IBM extension") << QByteArray("\xFA\x40") << QStringLiteral("ⅰ") << 0;
    QTest::newRow("ⅰ NEC-selected") << QByteArray("\xEE\xEF") << QStringLiteral("ⅰ") << 1;
    QTest::newRow("㈱ NEC row 13") << QByteArray("\x87\x8A") << QStringLiteral("㈱") << 0;
    QTest::newRow("㈱ IBM extension") << QByteArray("\xFA\x58") << QStringLiteral("㈱") << 1;
  }
  void twoFormCharactersShowAsThemselves() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, character);
    QFETCH(int, form);
    QCOMPARE(Shown(bytes), Formed(character, form));
    QCOMPARE(RoundTrip(bytes), bytes);
    const QByteArray a("\x82\xA0");  // あ typed on both sides
    // The selector must bind to the character before it and leave both neighbours alone: for 0xEE
    // 0xE0 the result is 82 A0 EE E0 82 A0.
    QCOMPARE(BytesOf(QStringLiteral("あ") + Shown(bytes) + QStringLiteral("あ")), a + bytes + a);
    // Two bytes rule out a question mark, which would be one. Which form they are is settled by
    // the rows with form 0, where the bare character has to give back the row's bytes.
    QCOMPARE(BytesOf(character).size(), 2);  // typed anew: the form it encodes to
  }

  // Only bytes that CP932 cannot decode show as escape characters (and CR,
  // left out here): every pair either shows as characters alone, or iconv
  // cannot decode it whole.
  void everyDecodablePairShowsAsItsCharacter() {
    kotonami::testing::Iconv decoder("UTF-32LE", "CP932");
    QVERIFY(decoder.ok());
    for (int lead = 0x81; lead < 0x100; ++lead) {
      for (int trail = 0x01; trail < 0x100; ++trail) {
        if (trail == 0x0D) continue;
        const QByteArray pair{static_cast<char>(lead), static_cast<char>(trail)};
        const QString shown = Shown(pair);
        const bool escaped = std::any_of(shown.begin(), shown.end(), [](QChar c) {
          return c.unicode() >= Cp932EscapeBase && c.unicode() <= Cp932EscapeBase + 0xFF;
        });
        if (escaped && decoder.Convert(pair.toStdString())) {
          QFAIL(qPrintable("decodes but shows escaped: " + pair.toHex(' ')));
        }
      }
    }
  }

  void selectorsThatNameNoFormAddNothing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    const QChar first(kotonami::Cp932FormSelectors[0]);
    const QChar second(kotonami::Cp932FormSelectors[1]);
    QTest::newRow("after a character of one form") << QStringLiteral("あ") + first << QByteArray("\x82\xA0");
    QTest::newRow("alone") << QString(first) << QByteArray();
    QTest::newRow("at the start of a line") << QStringLiteral("a\n") + second << QByteArray("a\n");
    // 髙 has a single other form, so the second selector names nothing and the character falls back
    // to 0xFB 0xFC, the form it encodes to.
    QTest::newRow("second selector of a character with two forms")
        << QStringLiteral("髙") + second << QByteArray("\xFB\xFC");
    QTest::newRow("after an escape character") << Escape(0x82) + first << QByteArray("\x82");
    // The first selector picks 0xEE 0xE0. The next one follows a selector rather than a character,
    // so it is dropped and does not undo the choice.
    QTest::newRow("two in a row") << QStringLiteral("髙") + first + first << QByteArray("\xEE\xE0");
    // The missing letter becomes one question mark, and its selector must not add a second.
    QTest::newRow("after a character CP932 lacks")
        << QStringLiteral("\u00E9") + first + QStringLiteral("x") << QByteArray("?x");
  }
  void selectorsThatNameNoFormAddNothing() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    // Checked one way only: these texts are not what their bytes show as, so they could not come
    // back.
    QCOMPARE(BytesOf(text), bytes);
  }

  void encodesCharacters_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("typed Japanese") << QStringLiteral("あ亜ｱ①") << QByteArray("\x82\xA0\x88\x9F\xB1\x87\x40");
    QTest::newRow("escape characters as their bytes")
        << Escape(0x82) + QStringLiteral("\n") + Escape(0x0D) << QByteArray("\x82\n\r");
    QTest::newRow("letter CP932 lacks") << QStringLiteral("caf\u00E9") << QByteArray("caf?");
    // The emoji is a surrogate pair, two UTF-16 units, yet must give one question mark and not
    // two.
    QTest::newRow("emoji, one question mark") << QStringLiteral("a\U0001F600b") << QByteArray("a?b");
    // 0xD800 opens a pair that never closes. It costs one question mark, and the "b" after it must
    // not be taken as its other half.
    QTest::newRow("lone surrogate") << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b")
                                    << QByteArray("a?b");
    QTest::newRow("missing character between escapes")
        << Escape(0xFF) + QStringLiteral("\u00E9") + Escape(0xFF) << QByteArray("\xFF?\xFF");
  }
  void encodesCharacters() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(BytesOf(text), bytes);
  }

  void everyByteAndPairComesBack() {
    for (int first = 1; first < 256; ++first) {
      // A second byte of 0 means there is none, so each first byte is tried alone and then with
      // 255 followers: 255 * 256 = 65280 texts, none holding a NUL.
      for (int second = 0; second < 256; ++second) {
        QByteArray bytes;
        bytes.append(static_cast<char>(first));
        if (second != 0) bytes.append(static_cast<char>(second));
        if (RoundTrip(bytes) != bytes) QFAIL(qPrintable("changed: " + bytes.toHex(' ')));
      }
    }
  }

  void randomTextsComeBack() {
    // The fixed seed repeats the same texts on each run with the same standard library, so a
    // failure can be reproduced.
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
      // The two parts are shown separately, so a lead byte ending one and a trail byte starting
      // the other stay apart. With `before` ending in 0x82 and `after` starting with 0xA0, the
      // bytes around the join must be 82 82 A0 A0.
      const QString shown = Shown(before) + QStringLiteral("あ") + Shown(after);
      const QByteArray expected = before + QByteArray("\x82\xA0") + after;
      if (BytesOf(shown) != expected) {
        QFAIL(qPrintable("changed: " + before.toHex(' ') + " | " + after.toHex(' ')));
      }
    }
  }
};

// No application object is created: the tests only convert strings and need neither an event loop
// nor a window.
QTEST_APPLESS_MAIN(Cp932TextTest)
#include "cp932_text_test.moc"
