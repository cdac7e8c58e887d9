/*
 * Cuts each fragment's hit sentence into left context, hit and right context, then sorts the
 * resulting rows and lays them out for export. Sorting never moves a row: ConcordanceOrder returns
 * a list of indexes, and ConcordanceTable reads the rows through it. An order therefore fits only
 * the row list it was computed from and must be computed again when that list changes. The
 * functions keep no state between calls.
 */
#include "search/ConcordanceRows.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <algorithm>
#include <vector>

namespace {

// Gives an empty string when no sentence carries the hit's id; every span then fails the range
// check in MakeConcordanceRow, and the row's three text parts stay empty.
QString HitSentenceText(const SearchFragment& fragment)
{
    for (const FragmentSentence& sentence : fragment.sentences) {
        if (sentence.id == fragment.hitSentenceId)
            return sentence.text;
    }
    return {};
}

bool InWord(QChar c)
{
    return c.isLetterOrNumber() || c.isMark();
}

// Runs of letters, digits and marks; a hyphen between two of them (кто-то)
// stays inside the word, dashes and other punctuation part words.
QStringList Words(QStringView text)
{
    QStringList words;
    QString word;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Needs a word already begun and a word character right after, so "кто-то" is one word,
        // while "а--б" gives "а" and "б" and a trailing hyphen is dropped.
        const bool joiner = c == u'-' && !word.isEmpty() && i + 1 < text.size() && InWord(text[i + 1]);
        if (InWord(c) || joiner) {
            word += c;
            continue;
        }
        if (!word.isEmpty())
            words.append(word);
        word.clear();
    }
    // A text that ends inside a word has no separator after it to store that word.
    if (!word.isEmpty())
        words.append(word);
    return words;
}

QCollator RussianCollator()
{
    QCollator collator { QLocale(QLocale::Russian, QLocale::Russia) };
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true); // "глава 2" before "глава 10"
    return collator;
}

} // namespace

ConcordanceRow MakeConcordanceRow(const SearchFragment& fragment, int fragmentIndex)
{
    ConcordanceRow row;
    row.fragmentIndex = fragmentIndex;
    row.book = fragment.book.title.isEmpty() ? fragment.book.filename : fragment.book.title;
    const QString sentence = HitSentenceText(fragment);
    // Spans outside the sentence (it changed since) are not trusted: the sentence stays whole.
    qsizetype start = sentence.size();
    // Start and end begin crossed over, so a fragment without matches fails the start < end test
    // below.
    qsizetype end = 0;
    for (const MatchedWord& word : fragment.matches) {
        if (word.span.position < 0 || word.span.length <= 0
            || word.span.position + word.span.length > sentence.size()) {
            start = sentence.size();
            end = 0;
            break;
        }
        // Takes the outermost bounds, so matches may come in any order and unmatched words between
        // them join the hit: spans 4+3 and 10+2 give start 4, end 12.
        start = std::min(start, word.span.position);
        end = std::max(end, word.span.position + word.span.length);
    }
    if (start >= end) {
        row.right = sentence;
        return row;
    }
    row.left = sentence.left(start);
    row.hit = sentence.sliced(start, end - start);
    row.right = sentence.sliced(end);
    return row;
}

QList<ConcordanceRow> MakeConcordanceRows(const QList<SearchFragment>& fragments, int firstIndex)
{
    QList<ConcordanceRow> rows;
    rows.reserve(fragments.size());
    for (qsizetype i = 0; i < fragments.size(); ++i)
        rows.append(MakeConcordanceRow(fragments.at(i), firstIndex + int(i)));
    return rows;
}

QStringList ConcordanceColumns()
{
    return { QStringLiteral("Левый контекст"), QStringLiteral("Найдено"), QStringLiteral("Правый контекст"),
        QStringLiteral("Книга") };
}

QStringList ConcordanceFields(const ConcordanceRow& row)
{
    return { row.left, row.hit, row.right, row.book };
}

QStringList ConcordanceSortWords(const ConcordanceRow& row, ConcordanceColumn column)
{
    switch (column) {
    case ConcordanceColumn::Left: {
        QStringList words = Words(row.left);
        // Puts the word nearest the hit first: "он шёл домой" is compared as "домой шёл он".
        std::reverse(words.begin(), words.end());
        return words;
    }
    case ConcordanceColumn::Hit:
        return Words(row.hit);
    case ConcordanceColumn::Right:
        return Words(row.right);
    case ConcordanceColumn::Book:
        return Words(row.book);
    }
    return {};
}

QList<int> ConcordanceOrder(const QList<ConcordanceRow>& rows, ConcordanceColumn column, bool descending)
{
    // One key per row, made once: comparing keys is a byte comparison. The
    // words are joined by a space, which sorts before every letter and digit,
    // so the keys compare as the word lists do, word by word.
    const QCollator collator = RussianCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(rows.size()));
    for (const ConcordanceRow& row : rows)
        keys.push_back(collator.sortKey(ConcordanceSortWords(row, column).join(u' ')));
    QList<int> order(rows.size());
    for (qsizetype i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // Descending flips the comparison instead of reversing the result, which would also reverse
    // ties: keys б, а, б give 0, 2, 1, not 2, 0, 1.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int compared = keys[size_t(a)].compare(keys[size_t(b)]);
        return descending ? compared > 0 : compared < 0;
    });
    return order;
}

ExportTable ConcordanceTable(const QList<ConcordanceRow>& rows, const QList<int>& order)
{
    ExportTable table { ConcordanceColumns(), {} };
    table.rows.reserve(order.size());
    // Each index must lie within rows; a row that order leaves out is not exported.
    for (const int index : order)
        table.rows.append(ConcordanceFields(rows.at(index)));
    return table;
}
