#pragma once

#include "common/Status.h"

#include <QString>

class WORDS_CHECKER;

// Loads forms.db from programDir into dictionary and waits for it, with the
// loader's diagnostic line silenced (it would break the console output). On
// failure the message is the windows' text for it ("Словарь не загружен: " and
// the reason).
Status LoadDictionary(const QString& programDir, WORDS_CHECKER& dictionary);
