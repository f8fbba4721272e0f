#pragma once
// The application object: sets the program up, runs the main dialog and
// returns when it has ended.

#include <QApplication>

class QDialog;

class CQuillonApp : public QApplication {
  Q_OBJECT
 public:
  CQuillonApp(int& argc, char** argv);
  // Runs the program; the result is the process exit code.
  int InitInstance();
};

// Joins the program's end to its main window: once that is closed, the
// event loop ends whatever other windows are open (a window that puts its
// close off, the busy network analyzer, ends its wait at once on the
// session's Closing; one that only hides, the terminal, would otherwise
// keep the program running with no main window).
void EndProgramWith(QDialog& mainWindow);
