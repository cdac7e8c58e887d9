#pragma once

#include "app/ProgramServices.h"

#include <functional>

class TAboutBox;
class TForm2;
class TForm3;
class TSelectFilesFromDir;

// What the windows share: the program's services and the windows other than
// the main one, created once at start-up, hidden, owned by the main window.
struct AppState : ProgramServices {
    TForm2* buildWindow = nullptr;
    TSelectFilesFromDir* directoryPicker = nullptr;
    TForm3* progressWindow = nullptr;
    TAboutBox* aboutBox = nullptr;

    // Set by the main window: puts a database just built into its list (if it
    // is not there yet) and selects it; true when it was added.
    std::function<bool(const QString& path)> addBuiltDatabase;
};
