#pragma once

#include "common/Status.h"

#include <QString>

// Makes a new sentence database as a copy of the empty template (sample.db).
// An existing file at targetPath is never overwritten: the copy then fails.
// The copy is made readable and writable for its owner, since the template may
// be installed read-only and the new database must take rows. A failure
// carries the file system's reason.
Status CreateDatabaseFromTemplate(const QString& templatePath, const QString& targetPath);
