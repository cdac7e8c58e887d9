/*
 * Flattens search fragments into records and writes these as CSV, TSV or JSON. For CSV a record
 * passes through ResultFields into the rows of an ExportTable, TableCsv makes the text, and
 * WriteExportFile puts the bytes on disk; a table from elsewhere can enter at TableCsv or
 * WriteCsvFile. JSON is built straight from the record. The functions share no state, but
 * ResultColumns and ResultFields must list the same columns in the same order.
 */
#include "search/ResultExport.h"


#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// Sides are told by id, not by place in the list, so the split works even when the hit's own row
// is missing. With sentences 11, 12, 13 and hit 12, `before` gives 11 and otherwise 13; the hit is
// in neither.
QString JoinedSentences(const QList<FragmentSentence>& sentences, bool before, int32_t hitId)
{
    QStringList texts;
    for (const FragmentSentence& sentence : sentences) {
        if (before ? sentence.id < hitId : sentence.id > hitId)
            texts.append(sentence.text);
    }
    return texts.join(u' ');
}

QString HitSentence(const SearchFragment& fragment)
{
    for (const FragmentSentence& sentence : fragment.sentences) {
        if (sentence.id == fragment.hitSentenceId)
            return sentence.text;
    }
    return {};
}

bool NeedsQuotes(const QString& field)
{
    for (QChar c : field) {
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n')
            return true;
    }
    return false;
}

QString CsvField(const QString& field)
{
    if (!NeedsQuotes(field))
        return field;
    QString quoted = field;
    // Inner quotes are doubled before the outer ones are added, or the enclosing pair would be
    // doubled too: a "b" becomes "a ""b""".
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace

ResultRecord MakeResultRecord(const SearchFragment& fragment)
{
    ResultRecord record;
    record.queryLine = fragment.queryLine;
    record.database = fragment.databasePath;
    record.bookTitle = fragment.book.title;
    record.fileName = fragment.book.filename;
    record.hitSentenceId = fragment.hitSentenceId;
    record.contextBefore = JoinedSentences(fragment.sentences, true, fragment.hitSentenceId);
    record.hitSentence = HitSentence(fragment);
    record.contextAfter = JoinedSentences(fragment.sentences, false, fragment.hitSentenceId);
    for (const MatchedWord& word : fragment.matches)
        record.matchedWords.append(word.text);
    return record;
}

QList<ResultRecord> MakeResultRecords(const QList<SearchFragment>& fragments)
{
    QList<ResultRecord> records;
    records.reserve(fragments.size());
    for (const SearchFragment& fragment : fragments)
        records.append(MakeResultRecord(fragment));
    return records;
}

// A column added or moved here needs the same change in ResultFields: nothing checks that the
// header and the rows agree.
QStringList ResultColumns()
{
    return { QStringLiteral("Запрос"), QStringLiteral("База данных"), QStringLiteral("Книга"),
        QStringLiteral("Файл"), QStringLiteral("Номер предложения"), QStringLiteral("Контекст до"),
        QStringLiteral("Предложение"), QStringLiteral("Контекст после"), QStringLiteral("Найденные слова") };
}

QStringList ResultFields(const ResultRecord& record)
{
    return { record.queryLine, record.database, record.bookTitle, record.fileName,
        QString::number(record.hitSentenceId), record.contextBefore, record.hitSentence, record.contextAfter,
        record.matchedWords.join(u' ') };
}

QString CsvLine(const QStringList& fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString& field : fields)
        quoted.append(CsvField(field));
    return quoted.join(u',') + QStringLiteral("\r\n");
}

QString ResultsCsv(const QList<ResultRecord>& records)
{
    return TableCsv(ResultTable(records));
}

ExportTable ResultTable(const QList<ResultRecord>& records)
{
    ExportTable table { ResultColumns(), {} };
    table.rows.reserve(records.size());
    for (const ResultRecord& record : records)
        table.rows.append(ResultFields(record));
    return table;
}

// Rows are written as they come; one shorter or longer than the header is neither padded nor cut.
QString TableCsv(const ExportTable& table)
{
    QString text = CsvLine(table.columns);
    for (const QStringList& row : table.rows)
        text += CsvLine(row);
    return text;
}

Status FileWriteFailed(const QString& path, const QString& reason)
{
    // The two-argument arg fills both places in one pass, so a path that itself contains %2 is not
    // filled in by the reason.
    return Status::Failed(QStringLiteral("Не удалось записать файл %1: %2").arg(path, reason));
}

Status WriteExportFile(const QString& path, const QByteArray& bytes)
{
    const auto failed = [&path](const QString& reason) { return FileWriteFailed(path, reason); };
    // QSaveFile writes to a temporary file. Each early return below destroys it uncommitted, which
    // drops the new bytes and leaves the target alone.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    // Catches both an error (-1) and a short write.
    if (file.write(bytes) != bytes.size())
        return failed(file.errorString());
    // Only commit puts the new file in the target's place, and errors held back until then surface
    // here, so its result decides success.
    if (!file.commit())
        return failed(file.errorString());
    return Status::Ok();
}

Status WriteCsvFile(const QString& path, const ExportTable& table)
{
    // The mark is added to the bytes here, not in TableCsv, so text taken from TableCsv or
    // ResultsCsv carries none.
    return WriteExportFile(path, QByteArray("\xEF\xBB\xBF") + TableCsv(table).toUtf8());
}

Status WriteResultsCsvFile(const QString& path, const QList<ResultRecord>& records)
{
    return WriteCsvFile(path, ResultTable(records));
}

// The backslash is escaped as well, so that the field can be read back unambiguously: a real tab
// becomes \t, while a typed backslash and t become \\t. One pass over the source keeps the added
// backslashes from being escaped again.
QString TsvEscape(const QString& field)
{
    QString escaped;
    escaped.reserve(field.size());
    for (QChar c : field) {
        switch (c.unicode()) {
        case u'\\':
            escaped += QStringLiteral("\\\\");
            break;
        case u'\t':
            escaped += QStringLiteral("\\t");
            break;
        case u'\n':
            escaped += QStringLiteral("\\n");
            break;
        case u'\r':
            escaped += QStringLiteral("\\r");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QString TsvLine(const QStringList& fields)
{
    QStringList escaped;
    escaped.reserve(fields.size());
    // Escaping comes before joining, otherwise the separating tabs would be escaped too.
    for (const QString& field : fields)
        escaped.append(TsvEscape(field));
    return escaped.join(u'\t') + u'\n';
}

QByteArray ResultJson(const ResultRecord& record)
{
    // QJsonObject sorts its keys, so the output starts with book_title whatever the order here;
    // readers must go by key.
    const QJsonObject object {
        { QStringLiteral("query"), record.queryLine },
        { QStringLiteral("database"), record.database },
        { QStringLiteral("book_title"), record.bookTitle },
        { QStringLiteral("file_name"), record.fileName },
        { QStringLiteral("hit_sentence_id"), record.hitSentenceId },
        { QStringLiteral("context_before"), record.contextBefore },
        { QStringLiteral("hit_sentence"), record.hitSentence },
        { QStringLiteral("context_after"), record.contextAfter },
        { QStringLiteral("matched_words"), QJsonArray::fromStringList(record.matchedWords) },
    };
    // Compact output adds no line end, and line breaks inside strings are escaped; a caller
    // writing one record per line adds the LF itself.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
