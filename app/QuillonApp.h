#pragma once
// The application object: sets the program up, runs the main dialog and
// returns when it has ended.

#include <QApplication>

class CQuillonApp : public QApplication {
  Q_OBJECT
 public:
  CQuillonApp(int& argc, char** argv);
  // Runs the program; the result is the process exit code.
  int InitInstance();
};
