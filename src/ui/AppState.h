#pragma once

#include "dictionary/LOAD_WORDS_FORMS.h"
#include "dictionary/WORDS_CHECKER.h"
#include "search/WORDS_EXCLUDER.h"
#include "text/ReadTextFile.h"

#include <QDir>
#include <QString>

class QDialog;
class QIcon;

// The application-wide state the main window owns: created once at start-up,
// alive until the program ends. Everything here is used on the UI thread,
// except the dictionary (see WORDS_CHECKER) and the reader (indexing job only).
struct AppState {
    QString ProgramDir;  // the executable's folder, no trailing separator
    WORDS_EXCLUDER excluder;
    WORDS_CHECKER dictionary;
    ReadTextFile reader;
    DictionarySizes sizes;             // WordFormCount, WordFormTextSize
    LOAD_WORDS_FORMS* loader = nullptr;  // started last by the main window
    QString TargetDatabasePath;        // set by the build window

    // The windows other than the main one, created once at start-up, hidden.
    QDialog* buildWindow = nullptr;      // TForm2
    QDialog* directoryPicker = nullptr;  // TSelectFilesFromDir
    QDialog* progressWindow = nullptr;   // TForm3
    QDialog* aboutBox = nullptr;         // TAboutBox

    // ProgramDir + separator + name.
    QString ProgramFile(const QString& name) const
    {
        return ProgramDir + QDir::separator() + name;
    }
};
