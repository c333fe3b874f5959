// Closes the next message box that a test makes the program show, and keeps
// its caption and text for the test to check.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

class MessageBoxWatcher : public QObject {
 public:
  MessageBoxWatcher() {
    // The box runs its own event loop; the timer fires inside it.
    connect(&timer_, &QTimer::timeout, this, &MessageBoxWatcher::CloseShownBox);
    timer_.start(10);
  }

  bool seen() const { return seen_; }
  const QString& caption() const { return caption_; }
  const QString& text() const { return text_; }

 private:
  void CloseShownBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    seen_ = true;
    caption_ = box->windowTitle();
    text_ = box->text();
    timer_.stop();
    box->done(QMessageBox::Ok);
  }

  QTimer timer_;
  bool seen_ = false;
  QString caption_;
  QString text_;
};
