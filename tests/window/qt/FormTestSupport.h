// What the Qt window's tests share: the box's bytes, and a window shown and
// given the focus before keys or the clipboard reach it.
#pragma once

#include <QByteArray>
#include <QTest>
#include <QWidget>

#include "Kotonami1.h"

inline QByteArray MemoBytes(const kotonami::TForm1& form) { return QByteArray::fromStdString(form.MemoText()); }

inline void ShowAndActivate(QWidget& window) {
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window));
}
