#pragma once

#include "dictionary/LOAD_WORDS_FORMS.h"
#include "dictionary/WORDS_CHECKER.h"
#include "search/WORDS_EXCLUDER.h"
#include "text/ReadTextFile.h"

#include <QDir>
#include <QString>

// The program's services, created once at start-up and alive until the program
// ends: the dictionary with its loader, the sentence-id list of the search, the
// one text-file reader and the program folder. No windows here; the windows
// reach these through AppState.
//
// Threads: the folders and sizes are used on the UI thread
// only. The dictionary is written by the loader alone and read by everybody once
// it is ready (see WORDS_CHECKER). The excluder belongs to the running search job,
// the reader to the running indexing job.
struct ProgramServices {
    QString ProgramDir; // the program's own files (forms.db, sample.db, the help), read only
    QString SettingsDir; // Strofalin.ini and the saved lists
    QString RunDir; // the import files and their lock
    QString ShellPath; // the sqlite3 shell the import runs
    WORDS_EXCLUDER excluder;
    WORDS_CHECKER dictionary;
    ReadTextFile reader;
    DictionarySizes sizes; // WordFormCount, WordFormTextSize
    LOAD_WORDS_FORMS* loader = nullptr; // started last by the main window

    // ProgramDir + separator + name.
    QString ProgramFile(const QString& name) const { return ProgramDir + QDir::separator() + name; }
};
