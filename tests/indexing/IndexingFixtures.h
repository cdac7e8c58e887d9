#pragma once

#include "common/RecordingSteps.h"
#include "common/TestSupport.h"

#include <QByteArray>
#include <QString>
#include <tuple>
#include <vector>

class WORDS_CHECKER;

// Text as UTF-8 with a byte-order mark and CR LF line ends.
QByteArray Utf8WithBom(const QString& text);

// A dictionary of (word, form id, initial-form id) entries, sorted as Find expects.
void BuildDictionary(WORDS_CHECKER& dictionary, std::vector<std::tuple<QString, int, int>> entries);
