// Where the program's windows live and what its end means: a desktop session, whose window
// manager places the windows and whose program ends with an exit code (Session_desktop.cpp), or a
// web page, which holds the windows and stays when the program has ended (Session_wasm.cpp).
#pragma once

class QString;
class QWidget;

// The program's file, whose name gives the application its title and names the module in the
// start-up failure's report: the executable, or in the browser the WebAssembly module the page
// loads.
QString ProgramFile();

// Shows the main window as the program starts.
void ShowMainForm(QWidget* form);
// Ends the program with `exitCode`: once the main window is closed (0), or after the start-up
// failure's box (1).
void EndProgram(int exitCode);
