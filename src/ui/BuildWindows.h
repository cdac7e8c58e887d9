#pragma once

struct AppState;
class QWidget;

// Creates the build window, the directory picker and the progress window, in
// that order, hidden, and stores them in state. Called once at start-up, after
// the main window exists (it is their parent).
void CreateBuildWindows(AppState& state, QWidget* mainWindow);
