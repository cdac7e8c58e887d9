#pragma once

#include "common/Status.h"
#include "search/SearchFragment.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// One fragment as the export formats give it, one record per fragment.
struct ResultRecord {
    QString queryLine;
    QString database;
    QString bookTitle; // empty when the hit sentence has no `books` row
    QString fileName; // as `books` holds it
    int32_t hitSentenceId = 0;
    QString contextBefore; // the fragment's sentences before the hit, joined by single spaces
    QString hitSentence; // empty when its row is missing
    QString contextAfter; // the fragment's sentences after the hit, joined by single spaces
    QStringList matchedWords; // as typed in the hit sentence, in its order (the fragment's matches)

    bool operator==(const ResultRecord&) const = default;
};

// The matched words are those the search job attached to the fragment.
ResultRecord MakeResultRecord(const SearchFragment& fragment);
QList<ResultRecord> MakeResultRecords(const QList<SearchFragment>& fragments);

// The column names of the CSV and TSV header, in record order.
QStringList ResultColumns();
// A record's fields in column order; the matched words joined by single spaces
// (a space never occurs inside a word).
QStringList ResultFields(const ResultRecord& record);

// CSV as RFC 4180 has it: fields separated by commas, a field that holds a
// comma, a double quote, CR or LF enclosed in double quotes with its quotes
// doubled, every record (the header first) ended by CR LF.
QString CsvLine(const QStringList& fields);
QString ResultsCsv(const QList<ResultRecord>& records); // header and records

// A table as the export formats write it: a header row and rows of fields.
// The fragments give one (ResultTable), the concordance view another.
struct ExportTable {
    QStringList columns;
    QList<QStringList> rows;

    bool operator==(const ExportTable&) const = default;
};
ExportTable ResultTable(const QList<ResultRecord>& records);
QString TableCsv(const ExportTable& table); // the header, then the rows

// Writes the bytes atomically: a failure leaves an existing file as it was
// and says why.
Status WriteExportFile(const QString& path, const QByteArray& bytes);
// "Не удалось записать файл PATH: REASON".
Status FileWriteFailed(const QString& path, const QString& reason);

// Writes TableCsv in UTF-8 with a byte-order mark (so that spreadsheets take
// it for UTF-8), atomically.
Status WriteCsvFile(const QString& path, const ExportTable& table);
// WriteCsvFile of ResultTable(records).
Status WriteResultsCsvFile(const QString& path, const QList<ResultRecord>& records);

// TSV: fields separated by a tab, records ended by LF. Inside a field a
// backslash is written "\\", a tab "\t", a line feed "\n" and a carriage
// return "\r", so that fields hold neither tabs nor line breaks.
QString TsvEscape(const QString& field);
QString TsvLine(const QStringList& fields);

// One record as a compact JSON object on one line; keys: query, database,
// book_title, file_name, hit_sentence_id, context_before, hit_sentence,
// context_after, matched_words (an array of strings).
QByteArray ResultJson(const ResultRecord& record);
