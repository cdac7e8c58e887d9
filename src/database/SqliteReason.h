#pragma once

#include <QString>

// SQLite's reasons are English. For the reasons a user meets (a file that is
// not a sentence database, a missing or unreadable file, a locked database, a
// failing disk) this gives a Russian explanation followed by the original
// reason in parentheses: "файл не является базой предложений (file is not a
// database)". Any other reason, and an empty one, comes back unchanged.
QString ExplainSqliteReason(const QString& reason);
