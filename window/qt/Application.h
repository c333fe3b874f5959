// The application object: it titles the program and shows, in one place, the
// exceptions that escape an event handler or reach the program entry.
#pragma once

#include <QApplication>
#include <QtMessageHandler>

#include <functional>
#include <string_view>

namespace kotonami {

// Holds Qt's messages back while the application connects to its display.
// Where Qt cannot start its window system (no display, a platform plugin
// missing), it would end the program with an abort; the program says instead
// in its own line that the window cannot start, then gives Qt's own reason,
// the messages held back and the fatal one, and exits with 1. A start-up that
// succeeds passes the messages on as they came.
class DisplayConnectionMessages {
 protected:
  DisplayConnectionMessages();
  ~DisplayConnectionMessages();
  // Passes the messages held back on, and those to come straight through.
  void Connected();

 private:
  QtMessageHandler previous_;
};

// The connection's messages are held from before QApplication starts to
// connect: base classes are built in the order they are named.
class Application : private DisplayConnectionMessages, public QApplication {
 public:
  // Qt's own texts (the text box's context menu, the buttons of message
  // boxes) come in Japanese, as the window's captions do, whatever the locale.
  Application(int& argc, char** argv);

  // Delivers the event; a std::exception that escapes the receiver's handler
  // is shown in an error box and the event loop goes on.
  bool notify(QObject* receiver, QEvent* event) override;
};

// Installs Qt's own Japanese texts (qtbase_ja from Qt's translations) in
// `application`; false where they are not installed.
bool UseJapaneseQtTexts(QCoreApplication& application);

// Shows the message (UTF-8) in an error box captioned with the application
// title, and returns when the user has closed it.
void ShowException(std::string_view message);

// Runs the program's start-up and event loop. An exception that escapes them
// is shown like any other; the program's exit code is 0 either way.
int RunProgram(const std::function<void()>& startAndRun);

}  // namespace kotonami
