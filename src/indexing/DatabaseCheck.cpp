/*
 * Checks a finished database against a dictionary by deriving each stored sentence's occurrences
 * again and comparing them, in order, with the rows of words. Two ChunkedRows streams, both in id
 * order, are merged by Checker: a sentence takes the occurrence rows up to its own id, and rows
 * that fit no sentence are counted as stray. Differences and strays go into the report, with a few
 * examples. CheckDatabase writes the dictionary's version into the database only when the report
 * matches, and DatabaseCheckText then words the outcome for the user.
 */
#include "indexing/DatabaseCheck.h"

#include "common/CountText.h"
#include "database/BuildStamp.h"
#include "database/SqliteDatabase.h"
#include "database/SqliteReason.h"
#include "dictionary/WORDS_CHECKER.h"
#include "indexing/IndexingRules.h"
#include "text/LowerCase.h"

#include <QHash>
#include <utility>
#include <vector>

namespace {

constexpr int kChunkRows = 20000; // rows read in one read transaction
constexpr qsizetype kShownExamples = 10;
constexpr qsizetype kShownSentenceLength = 80;
constexpr qsizetype kWordCacheLimit = 1 << 19; // distinct words remembered, as indexing does

// Continuing after the last id read, instead of using an offset, lets a piece start by key. The
// readers below take columns by position, so the order of the select lists must stay in step with
// them.
const char* const kSentences = "select id, sequence from sequences where id> :AFTER order by id limit :N ";
const char* const kOccurrences
    = "select id, form_id, initform_id, sequence_id from words where id> :AFTER order by id limit :N ";

struct SentenceRow {
    int64_t id = 0;
    QString text;
};

struct OccurrenceRow {
    int64_t id = 0;
    int32_t formId = 0;
    int32_t initformId = 0;
    int64_t sentenceId = 0;
};

// What one word gives: its form id and initial-form id, when the dictionary knows it.
using FormPair = std::pair<int32_t, int32_t>;

SentenceRow ReadSentence(const SqliteStatement& statement)
{
    return { statement.ColumnInt64(0), statement.ColumnText(1) };
}

OccurrenceRow ReadOccurrence(const SqliteStatement& statement)
{
    return { statement.ColumnInt64(0), statement.ColumnInt(1), statement.ColumnInt(2),
        statement.ColumnInt64(3) };
}

// The rows of one table in id order, read kChunkRows at a time: each piece is
// one statement run to its end, which holds the file's read lock only so long.
template <typename Row> class ChunkedRows {
public:
    using Reader = Row (*)(const SqliteStatement&);
    ChunkedRows(SqliteDatabase& db, const char* sql, Reader read)
        : db_(db)
        , sql_(QString::fromUtf8(sql))
        , read_(read)
    {
    }

    // The row at hand; null at the end or after a failure (see error()).
    const Row* Current()
    {
        // Both are 0 at first, so the first call reads the first piece. A returned pointer holds
        // until the call that refills rows_, which is why callers ask again after Advance.
        if (next_ == rows_.size() && !exhausted_)
            Fill();
        return next_ < rows_.size() ? &rows_[next_] : nullptr;
    }
    // Call only while Current() gives a row: past the end, next_ would no longer equal
    // rows_.size() and no further piece would be read.
    void Advance() { ++next_; }
    const QString& error() const { return error_; }

private:
    void Fill()
    {
        rows_.clear();
        next_ = 0;
        SqliteStatement statement(db_, sql_);
        statement.BindInt64(":AFTER", after_).BindInt(":N", kChunkRows);
        while (statement.Step())
            rows_.push_back(read_(statement));
        // A piece that broke off midway is dropped whole, and the error also marks the stream
        // exhausted, so the failed statement is not run again.
        if (!statement.ok()) {
            error_ = statement.error();
            rows_.clear();
        }
        // A short piece is the last: 45,000 rows come as 20,000, 20,000 and 5,000. Exactly 40,000
        // rows take a third, empty read to find the end.
        exhausted_ = !error_.isEmpty() || rows_.size() < size_t(kChunkRows);
        if (!rows_.empty())
            after_ = rows_.back().id;
    }

    SqliteDatabase& db_;
    const QString sql_;
    const Reader read_;
    std::vector<Row> rows_;
    size_t next_ = 0;
    // Starting this low lets rows with zero or negative ids be read too.
    int64_t after_ = INT64_MIN;
    bool exhausted_ = false;
    QString error_;
};

class Checker {
public:
    Checker(SqliteDatabase& db, const WORDS_CHECKER& dictionary, DatabaseCheckReport& report)
        : sentences_(db, kSentences, ReadSentence)
        , occurrences_(db, kOccurrences, ReadOccurrence)
        , dictionary_(dictionary)
        , report_(report)
    {
    }

    // False on a database error (error()).
    bool Run()
    {
        while (const SentenceRow* sentence = sentences_.Current()) {
            CheckSentence(*sentence);
            sentences_.Advance();
        }
        // What is left belongs to no stored sentence.
        while (occurrences_.Current()) {
            // After a failed read of the sentences, the remaining occurrences land here as well;
            // Run then returns false, and CheckDatabase leaves before it consults the report.
            Stray(occurrences_.Current()->sentenceId);
            occurrences_.Advance();
        }
        return error().isEmpty();
    }

    QString error() const { return sentences_.error().isEmpty() ? occurrences_.error() : sentences_.error(); }

private:
    // Relies on occurrence ids rising along with sentence ids. With sentences 1 and 3 and
    // occurrences of 1, 1, 2, 3, sentence 1 takes two rows; at sentence 3 the row of 2 is stray
    // and the last one is taken. An occurrence of 1 placed after one of 3 is stray too, although
    // sentence 1 exists.
    void CheckSentence(const SentenceRow& sentence)
    {
        ++report_.sentences;
        stored_.clear();
        for (const OccurrenceRow* row = occurrences_.Current(); row && row->sentenceId <= sentence.id;
             row = occurrences_.Current()) {
            if (row->sentenceId == sentence.id) {
                ++report_.occurrences;
                // A word outside the dictionary carries its (negative) id of
                // unknown_words: the dictionary has nothing to say about it.
                if (row->formId >= 0)
                    stored_.emplace_back(row->formId, row->initformId);
            } else {
                Stray(row->sentenceId); // an earlier sentence's id that is not stored
            }
            occurrences_.Advance();
        }
        const qsizetype words = Expect(sentence.text);
        // Either form of indexing is accepted, capped or whole, but not a mixture: the pairs must
        // agree in number and order. In a sentence within the window both lists are the same, so
        // the second comparison is skipped. No known words and no stored pairs also agree.
        if (stored_ == capped_ || (words > kWordWindow && stored_ == whole_))
            return;
        ++report_.differingSentences;
        if (report_.examples.size() < kShownExamples)
            report_.examples << Difference(sentence, words);
    }

    // The occurrences indexing gives the sentence: capped_ of its first 30
    // words, whole_ of all of them. Returns the number of its words.
    qsizetype Expect(const QString& text)
    {
        SplitWords(LowerCase(text), words_, kMaxWordLength);
        capped_.clear();
        whole_.clear();
        for (qsizetype i = 0; i < words_.size(); ++i) {
            const std::optional<FormPair> found = Find(words_[i]);
            if (!found)
                continue;
            whole_.push_back(*found);
            // The window counts words of the text, not words found. With a window of 30, a
            // sentence of 32 words whose fifth alone is unknown gives 29 pairs in capped_ and 31
            // in whole_.
            if (i < kWordWindow)
                capped_.push_back(*found);
        }
        return words_.size();
    }

    // Find, remembered: a text repeats its words.
    std::optional<FormPair> Find(const QString& word)
    {
        if (const auto known = cache_.constFind(word); known != cache_.cend())
            return *known;
        // The whole cache is emptied at the limit, which bounds memory without tracking which
        // words are recent; later words are simply looked up again.
        if (cache_.size() >= kWordCacheLimit)
            cache_.clear();
        FormPair ids;
        std::optional<FormPair> found;
        if (dictionary_.Find(word, ids.first, ids.second))
            found = ids;
        // Misses are stored as empty optionals, so a repeated unknown word costs no second search
        // of the dictionary.
        cache_.insert(word, found);
        return found;
    }

    void Stray(int64_t sentenceId)
    {
        // Counted in the total as well, so that the reported number of occurrences covers stray
        // rows too.
        ++report_.strayOccurrences;
        ++report_.occurrences;
        if (report_.examples.size() < kShownExamples)
            report_.examples << QStringLiteral(
                "словоупотребление предложения %1, которого нет в базе или которое "
                "стоит не по порядку")
                                    .arg(sentenceId);
    }

    QString Difference(const SentenceRow& sentence, qsizetype words) const
    {
        // Picks the list the stored pairs were more likely meant to follow. With 40 known words
        // and a window of 30, 35 stored pairs are compared with whole_, and 28 with capped_.
        const std::vector<FormPair>& expected
            = words > kWordWindow && stored_.size() > capped_.size() ? whole_ : capped_;
        // Ends at the first unequal pair, or at the end of the shorter list: 3 stored pairs that
        // agree with the first 3 of 5 expected are reported as differing at the 4th. The position
        // counts known words, not words of the sentence.
        size_t position = 0;
        while (position < expected.size() && position < stored_.size()
            && expected[position] == stored_[position])
            ++position;
        QString text = sentence.text.left(kShownSentenceLength);
        if (text.size() < sentence.text.size())
            text += u'…';
        return QStringLiteral("предложение %1 «%2»: по словарю словоупотреблений %3, в базе %4, первое "
                              "расхождение — %5-е")
            .arg(sentence.id)
            .arg(text)
            .arg(expected.size())
            .arg(stored_.size())
            .arg(position + 1);
    }

    ChunkedRows<SentenceRow> sentences_;
    ChunkedRows<OccurrenceRow> occurrences_;
    const WORDS_CHECKER& dictionary_;
    DatabaseCheckReport& report_;
    QHash<QString, std::optional<FormPair>> cache_;
    QStringList words_;
    // These lists are refilled for each sentence and kept as members so that their memory is
    // reused.
    std::vector<FormPair> stored_;
    std::vector<FormPair> capped_;
    std::vector<FormPair> whole_;
};

Status Failure(const QString& path, const QString& reason)
{
    return Status::Failed(
        QStringLiteral("Не удалось проверить базу данных %1: %2").arg(path, ExplainSqliteReason(reason)));
}

} // namespace

// The status tells only whether the check could be carried out: a database that differs still
// gives Ok, and the caller must read the report. The dictionary must be loaded beforehand, as
// IsReady() is not asked here.
Status CheckDatabase(const QString& path, const WORDS_CHECKER& dictionary, DatabaseCheckReport& report)
{
    report = DatabaseCheckReport();
    SqliteDatabase db;
    if (!db.Open(path).ok())
        return Failure(path, db.lastError());
    // An import holds the file for one file's rows; a piece waits for it.
    db.SetBusyTimeout(SqliteDatabase::kDefaultBusyTimeoutMs);
    Checker checker(db, dictionary, report);
    if (!checker.Run())
        return Failure(path, checker.error());
    if (!report.matches())
        return Status::Ok();
    if (const Status written = WriteBuildStamp(db, dictionary.dictionaryVersion); !written.ok())
        return Failure(path, written.message());
    // Set only after the version was written, so a failed write leaves it false even though the
    // contents matched.
    report.stamped = true;
    return Status::Ok();
}

// Meant for a report whose CheckDatabase returned Ok: the matching text says the version was
// written, which it infers from matches() and not from stamped.
QString DatabaseCheckText(
    const QString& path, const WORDS_CHECKER& dictionary, const DatabaseCheckReport& report)
{
    QString text = QStringLiteral("База данных %1: проверено предложений %2, словоупотреблений %3.\n")
                       .arg(path, CountText(report.sentences), CountText(report.occurrences));
    if (report.matches())
        return text
            + QStringLiteral("Расхождений со словарём (%1) нет. Версия словаря записана в базу: в неё можно "
                             "добавлять тексты.")
                  .arg(dictionary.dictionaryVersion.text());
    text += QStringLiteral("Расхождения со словарём (%1): предложений %2, словоупотреблений без своего "
                           "предложения %3. Версия словаря в базу не записана: добавлять в неё тексты с этим "
                           "словарём нельзя.\nПервые расхождения:")
                .arg(dictionary.dictionaryVersion.text(), CountText(report.differingSentences),
                    CountText(report.strayOccurrences));
    // Differing sentences and stray occurrences share this list in the order they were met, so
    // together they give at most kShownExamples lines.
    for (const QString& example : report.examples)
        text += QStringLiteral("\n  ") + example;
    return text;
}
