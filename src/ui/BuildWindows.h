#pragma once

struct AppState;
class QWidget;

// Creates the build window, the directory picker and the progress window, in
// that order, hidden, and stores them in state. Called once at start-up, after
// the main window exists (it is their parent); when it is the program's main
// window, it learns of every database built.
void CreateBuildWindows(AppState& state, QWidget* mainWindow);
