#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// A query line as the search reads it: clauses that must all hold in one
// sentence (those with a minus must not). The line is lower-cased and cut into
// words as SplitWords cuts stored sentences, so a hyphen inside a word
// («кто-то») belongs to the word and a minus counts only at a word's start.
//
//   князь          the word (in the typed form, or any form of it)
//   писа*          any word that begins so (kMinPrefixLetters or more before *)
//   "старый князь" the words next to each other, in this order
//   "старый князь"~3  in this order, at most 3 words between neighbours
//   -слово, -"…"   sentences that do not hold the word or the phrase
//
// A quote left open runs to the end of the line. Parsed once per line; the
// search and the highlighting read the same tree.

// One word of a clause.
struct QueryTerm {
    QString text; // lower-cased, without the star
    bool prefix = false;

    QString typed() const { return prefix ? text + u'*' : text; }
    bool operator==(const QueryTerm&) const = default;
};

struct QueryClause {
    std::vector<QueryTerm> terms; // one for a word; the words of a phrase in order
    bool phrase = false; // the terms must stand in this order, at most `gap` words apart
    int gap = 0;
    bool negated = false;

    bool operator==(const QueryClause&) const = default;
};

struct QueryTree {
    std::vector<QueryClause> clauses;
    QString error; // why the line cannot be searched, for the user; empty when it can

    bool ok() const { return error.isEmpty(); }
    // Every clause a single word that must be there: the line means what it
    // meant before phrases existed.
    bool plain() const;
    // The terms of every clause, in line order (negated ones too).
    std::vector<QueryTerm> terms() const;
};

QueryTree ParseQueryLine(const QString& line);

inline constexpr int kMinPrefixLetters = 3;
inline constexpr int kMaxPhraseGap = 1000; // a larger ~N is taken as this
