// The application object: it titles the program and shows, in one place, the
// exceptions that escape an event handler or reach the program entry.
#pragma once

#include <QApplication>
#include <QtMessageHandler>

#include <functional>
#include <string_view>

namespace kotonami {

// Holds Qt's messages back while the application connects to its display.
// Where no display can be reached, Qt ends the program with a page of advice
// about plugins and an abort; the program says instead, in one line, what is
// wrong and exits with 1. A start-up that succeeds passes the messages on as
// they came.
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
  Application(int& argc, char** argv);

  // Delivers the event; a std::exception that escapes the receiver's handler
  // is shown in an error box and the event loop goes on.
  bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the message (UTF-8) in an error box captioned with the application
// title, and returns when the user has closed it.
void ShowException(std::string_view message);

// Runs the program's start-up and event loop. An exception that escapes them
// is shown like any other; the program's exit code is 0 either way.
int RunProgram(const std::function<void()>& startAndRun);

}  // namespace kotonami
