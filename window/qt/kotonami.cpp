// Program entry: starts the application, shows the main window and runs the
// event loop until the window closes. A file named on the command line (as
// the desktop's "Open with" hands one over) loads as a dropped one would.
#include "Application.h"
#include "Kotonami1.h"

int main(int argc, char* argv[]) {
  kotonami::Application application(argc, argv);
  return kotonami::RunProgram([&application, argc, argv] {
    kotonami::TForm1 Form1;
    Form1.show();
    // Qt has taken its own options out of the arguments by now.
    if (argc > 1) Form1.OpenFile(argv[1]);
    application.exec();
  });
}
