#pragma once

#include "search/SearchFragment.h"

#include <QList>
#include <QString>
#include <cstdint>

// How often and where a query line answers in one database: every answering
// sentence, not only the fragments shown. Made by the search job from the same
// word queries that find the hits.

// One book's share of the answers.
struct BookTotals {
    BookInfo book; // the empty book gathers sentences without a `books` row
    int64_t words = 0; // word occurrences the book holds (its length in words)
    int32_t firstSentenceId = 0; // the book's extent, for a dispersion plot
    int32_t lastSentenceId = 0;
    int64_t sentences = 0; // answering sentences of the book
    int64_t occurrences = 0; // matched word occurrences in them
    QList<int32_t> hitSentenceIds; // the answering sentences, ascending

    // Answering sentences per million words of the book; 0 for a book of no words.
    double SentencesPerMillion() const { return words > 0 ? double(sentences) * 1e6 / double(words) : 0.0; }

    bool operator==(const BookTotals&) const = default;
};

// One matched word form (as the database stores it, lower case) and how often
// it occurs in the answering sentences.
struct FormTotals {
    QString form;
    int64_t occurrences = 0;

    bool operator==(const FormTotals&) const = default;
};

struct LineTotals {
    int queryLineIndex = 0;
    QString queryLine;
    QString databasePath;
    int64_t sentences = 0;
    int64_t occurrences = 0; // the sum of the forms' occurrences
    QList<BookTotals> books; // in order of their first sentence
    QList<FormTotals> forms; // most frequent first, then by form

    bool operator==(const LineTotals&) const = default;
};

// Which of a line's hits become fragments when there are more than the limit.
enum class SampleOrder {
    First, // the first hits by sentence id
    Books, // up to an equal share from each book, the rest filled in book order
    Random, // a random choice (seeded), shown in sentence order
};
