#pragma once

#include "common/Status.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class WORDS_CHECKER;

// What a check of a sentence database against the dictionary found.
struct DatabaseCheckReport {
    int64_t sentences = 0; // stored sentences read
    int64_t occurrences = 0; // stored occurrences read
    // Sentences whose stored occurrences are not what indexing them with this
    // dictionary gives (other form ids, missing or extra words).
    int64_t differingSentences = 0;
    // Occurrences of no stored sentence, or stored out of their sentence's order.
    int64_t strayOccurrences = 0;
    QStringList examples; // the first differences, described in Russian
    bool stamped = false; // the database now records the dictionary's version

    bool matches() const { return differingSentences == 0 && strayOccurrences == 0; }
};

// Reads every stored sentence of the database at path, cuts and looks its
// words up with the dictionary as indexing does (lower case, SplitWords with
// the word-length cap, the first 30 words, or all of them for a sentence that
// was indexed whole), and compares the result with the stored occurrences.
// When nothing differs the database is stamped with the dictionary's version
// (strofalin_meta), so that a database built before databases recorded their
// dictionary, or with an older version that gives the same ids, can be
// extended again. The rows are read in short pieces, each its own read
// transaction, so that a search or an import is never held up for long.
// Failed (with SQLite's reason, explained) when the database cannot be read
// or stamped; the differences are in the report, not in the status.
Status CheckDatabase(const QString& path, const WORDS_CHECKER& dictionary, DatabaseCheckReport& report);

// The report as the window and the console show it.
QString DatabaseCheckText(
    const QString& path, const WORDS_CHECKER& dictionary, const DatabaseCheckReport& report);
