// Program entry: starts the application, shows the main window and runs the
// event loop until the window closes.
#include "Application.h"
#include "Kotonami1.h"

int main(int argc, char* argv[]) {
  kotonami::Application application(argc, argv);
  return kotonami::RunProgram([&application] {
    kotonami::TForm1 Form1;
    Form1.show();
    application.exec();
  });
}
