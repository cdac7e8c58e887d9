#pragma once

#include "common/Status.h"

#include <QString>

// Where the program's files live.
//
// A build folder or a portable copy keeps everything beside the executable, as
// the program always did: it finds its own files there (sample.db marks them)
// and, when that folder is writable, writes its settings, saved lists and import
// files there too. An installed program (executables in /usr/bin, its own files
// in /usr/share/strofalin) reads its files from share/strofalin next to the
// executables' folder and writes what belongs to the user under the user's own
// folders, so that it runs read-only and two users never share a file.
struct ProgramFolders {
    QString dataDir; // forms.db, sample.db, sqlite-commands.dat, the help; read only
    QString settingsDir; // Strofalin.ini, Query.txt, DataBases.txt
    QString runDir; // the import files and their lock
    // The sqlite3 shell the import runs: the copy among the program's files of
    // a build folder or portable copy, the system's one when installed.
    QString shellPath;
    bool portable = false; // settingsDir and runDir are the executable's folder

    // dataDir + separator + name.
    QString DataFile(const QString& name) const;
};

// The folders for an executable in executableDir. userConfigRoot and
// userCacheRoot are the user's folders for settings and caches (~/.config and
// ~/.cache); empty means the system's (QStandardPaths). Creates nothing.
ProgramFolders LocateProgramFolders(
    const QString& executableDir, const QString& userConfigRoot = {}, const QString& userCacheRoot = {});

// Makes the user's folders of an installed program; nothing for a portable copy.
Status MakeUserFolders(const ProgramFolders& folders);

// The program folder of a build or portable copy: all three folders are dir.
ProgramFolders PortableFolders(const QString& dir);
