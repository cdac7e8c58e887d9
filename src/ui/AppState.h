#pragma once

#include "app/ProgramServices.h"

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
};
