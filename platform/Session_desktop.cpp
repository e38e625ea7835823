#include <QCoreApplication>
#include <QString>
#include <QWidget>

#include "platform/Session.h"

QString ProgramFile() { return QCoreApplication::applicationFilePath(); }

// The system's default state for a new window: on Windows it is the one the program was
// started with, maximised from a shortcut that says so.
void ShowMainForm(QWidget* form) { form->show(); }

// The message loop ends, and main() returns: the loop's exit code, or, when the loop has not
// started, its own.
void EndProgram(int exitCode) { QCoreApplication::exit(exitCode); }
