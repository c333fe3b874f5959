// The application object: it titles the program and shows, in one place, the
// exceptions that escape an event handler or reach the program entry.
#pragma once

#include <QApplication>

#include <exception>
#include <functional>

namespace kotonami {

// Names the program on the task bar and captions its error boxes.
inline constexpr char ApplicationTitle[] = "Fumiroku";

class Application : public QApplication {
 public:
  Application(int& argc, char** argv);

  // Delivers the event; a std::exception that escapes the receiver's handler
  // is shown in an error box and the event loop goes on.
  bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the exception's message in an error box captioned with the
// application title, and returns when the user has closed it.
void ShowException(const std::exception& error);

// Runs the program's start-up and event loop. An exception that escapes them
// is shown like any other; the program's exit code is 0 either way.
int RunProgram(const std::function<void()>& startAndRun);

}  // namespace kotonami
