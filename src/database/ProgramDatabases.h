#pragma once

#include <QString>

// The program's own databases beside its executable: the dictionary forms.db
// and the template sample.db of new sentence databases. Neither holds
// sentences; a text indexed into sample.db would start every later new database.

// What the file is to the program, in words ("словарь словоформ", "шаблон
// новых баз данных"), when path names forms.db or sample.db in programDir,
// whether or not it exists yet; empty for any other path. Links and ".." are
// resolved as far as the file or its folder exists.
QString ProgramDatabaseRole(const QString& path, const QString& programDir);

// The refusal to write texts into one of them, as every caller shows it;
// empty for any other path.
QString ProgramDatabaseWriteRefusal(const QString& path, const QString& programDir);
