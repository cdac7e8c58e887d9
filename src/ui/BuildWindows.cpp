#include "ui/BuildWindows.h"

#include "settings/Settings.h"
#include "ui/AppState.h"
#include "ui/TForm2.h"
#include "ui/TForm3.h"
#include "ui/TSelectFilesFromDir.h"

void CreateBuildWindows(AppState& state, QWidget* mainWindow)
{
    state.buildWindow = new TForm2(state, mainWindow);
    state.directoryPicker
        = new TSelectFilesFromDir(mainWindow, state.ProgramFile(QString::fromUtf8(kSettingsFileName)));
    state.progressWindow = new TForm3(state, mainWindow);
}
