#pragma once

#include "common/Status.h"

#include <QString>

// An installed program keeps its settings under the user's folder. A user who
// ran a portable copy before may take its settings over, but only when asked
// to: the installed program never looks for a portable copy on its own.

// Whether dir is a portable copy's folder with settings to take (Strofalin.ini).
bool HoldsPortableSettings(const QString& dir);

// Copies the portable copy's Strofalin.ini, Query.txt and DataBases.txt from
// portableDir into settingsDir, each replacing the file there; a list the copy
// does not have is left as it is. Database entries that name a file relative
// to the portable folder (as a portable copy may keep them) are written as
// absolute paths, so the list still finds them. A failure names the file; the
// files copied before it stay copied.
Status TakeOverPortableSettings(const QString& portableDir, const QString& settingsDir);
