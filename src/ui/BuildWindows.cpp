#include "ui/BuildWindows.h"

#include "settings/Settings.h"
#include "ui/AppState.h"
#include "ui/TForm1.h"
#include "ui/TForm2.h"
#include "ui/TForm3.h"
#include "ui/TSelectFilesFromDir.h"

#include <QDir>

void CreateBuildWindows(AppState& state, QWidget* mainWindow)
{
    state.buildWindow = new TForm2(state, mainWindow);
    state.directoryPicker = new TSelectFilesFromDir(
        mainWindow, QDir(state.SettingsDir).filePath(QString::fromUtf8(kSettingsFileName)));
    state.progressWindow = new TForm3(state, mainWindow);
    // A database built can be searched at once: the main window lists it, and
    // the end message says when it joined the list.
    if (auto* main = qobject_cast<TForm1*>(mainWindow)) {
        QObject::connect(state.progressWindow, &TForm3::databaseBuilt, main, &TForm1::AddBuiltDatabase);
        QObject::connect(
            main, &TForm1::builtDatabaseListed, state.progressWindow, &TForm3::NoteListedInMainWindow);
    }
}
