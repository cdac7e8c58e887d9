// strofalin-cli count against plain SQL over the database's own tables, on a
// database the real indexing built from excerpts of three books with the real
// dictionary; and the hits that search --sample shows.
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Lines [from, from + count) of a corpus book: text the other tests never read.
QByteArray Excerpt(const QString& name, int from, int count)
{
    // Unreadable books give an empty array here; the size check in SetUpTestSuite turns that into
    // a failure that names the book.
    QFile file(QDir(QStringLiteral(STROFALIN_CORPUS_DIR)).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = file.readAll().split('\n');
    QByteArray text;
    // Indexes count from zero and split drops the newline, so each line gets it back: from 120 and
    // count 60 give lines[120] to lines[179], fewer if the book ends sooner.
    for (int i = from; i < from + count && i < lines.size(); ++i)
        text += lines[i] + '\n';
    return text;
}

// A connection to a database (the sentence database and forms.db differ in
// text encoding, so neither is attached to the other).
class Sql {
public:
    explicit Sql(const QString& database)
    {
        ok_ = sqlite3_open_v2(database.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    }
    // SQLite refuses to close a connection with open statements. Rows finalizes its statement
    // before it returns, so none is left by now.
    ~Sql() { sqlite3_close(db_); }
    bool ok() const { return ok_; }

    // Every row, its columns as text; the word, if any, bound to ?1.
    QList<QStringList> Rows(const QString& sql, const QString& word = QString())
    {
        QList<QStringList> rows;
        sqlite3_stmt* stmt = Prepare(sql.toUtf8().constData());
        if (!stmt) {
            // SQL that does not compile comes back as one row with SQLite's message, so a
            // comparison of rows prints the cause. Number reads such a row as 0, not as -1.
            rows.append({ QStringLiteral("ERROR: ") + QString::fromUtf8(sqlite3_errmsg(db_)) });
            return rows;
        }
        const QByteArray bytes = word.toUtf8();
        // A null word means that the query has no parameter, while an empty but non-null one is
        // still bound. SQLITE_TRANSIENT makes SQLite take its own copy of the bytes.
        if (!word.isNull())
            sqlite3_bind_text(stmt, 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList row;
            // An SQL NULL arrives as a null pointer and becomes a null QString, which compares
            // equal to the empty string that a missing JSON value gives.
            for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                row.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c))));
            rows.append(row);
        }
        sqlite3_finalize(stmt);
        return rows;
    }
    qint64 Number(const QString& sql, const QString& word = QString())
    {
        // The first column of the first row, or -1 when there is no row. ExpectedBySql relies on
        // that to tell an absent word from a found id.
        const QList<QStringList> rows = Rows(sql, word);
        return rows.isEmpty() || rows.front().isEmpty() ? -1 : rows.front().front().toLongLong();
    }

private:
    sqlite3_stmt* Prepare(const char* sql)
    {
        sqlite3_stmt* stmt = nullptr;
        return sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) == SQLITE_OK ? stmt : nullptr;
    }

    sqlite3* db_ = nullptr;
    bool ok_ = false;
};

// The tests share one database, indexed once before the first of them; those that need to change
// it work on a copy. Each Run replaces output_ and errors_, so a test must use or copy them before
// it starts the program again.
class CountCommand : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Without the corpus program_ stays null, which SetUp takes as the sign to skip every
        // test.
        if (!QDir(QStringLiteral(STROFALIN_CORPUS_DIR)).exists())
            return;
        program_ = new ProgramFolder;
        ASSERT_TRUE(program_->isValid());
        ASSERT_TRUE(QFile::copy(STROFALIN_CLI_PATH, program_->path("strofalin-cli")));
        // The real dictionary, as the build made it.
        ASSERT_TRUE(QFile::link(QStringLiteral(STROFALIN_OUTPUT_DIR "/forms.db"), program_->path("forms.db")));
        database_ = new QString(program_->path("lit.db"));
        const struct {
            const char* book;
            int from;
        } excerpts[] = { { "Gogol_Viy.txt", 120 }, { "Pushkin_Dubrovsky.txt", 150 }, { "Chekhov_Dama.txt", 400 } };
        QStringList arguments { "index", "--new", *database_ };
        for (const auto& excerpt : excerpts) {
            const QByteArray text = Excerpt(QString::fromUtf8(excerpt.book), excerpt.from, 60);
            // Guards against a missing or shortened book, whose excerpt would leave the tests
            // below with too few hits to compare.
            ASSERT_GT(text.size(), 10000) << excerpt.book;
            arguments << program_->WriteFile(QStringLiteral("texts/") + excerpt.book, text);
        }
        ASSERT_EQ(Run(arguments), 0) << errors_.toStdString();
    }
    static void TearDownTestSuite()
    {
        // Both pointers are still null when the corpus was missing, and deleting null does
        // nothing.
        delete database_;
        delete program_;
    }
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so the bodies can use program_ and
        // database_ without checking them.
        if (!program_)
            GTEST_SKIP() << "no corpus at " STROFALIN_CORPUS_DIR;
    }

    static int Run(const QStringList& arguments)
    {
        QProcess process;
        process.setProgram(program_->path("strofalin-cli"));
        process.setArguments(arguments);
        process.start();
        // No time limit: indexing and counting take as long as they need. QProcess buffers both
        // streams meanwhile, and they are read once the program has ended.
        process.waitForFinished(-1);
        output_ = process.readAllStandardOutput();
        errors_ = QString::fromUtf8(process.readAllStandardError());
        // A crash is reported as -1, so that it cannot pass for one of the exit codes the tests
        // expect, 0 and 2.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    static QJsonArray RunJson(const QStringList& arguments)
    {
        // EXPECT rather than ASSERT, because a fatal assertion can only return from a void
        // function. After a failure the caller may get an empty array, so it checks the size
        // before it takes an element.
        EXPECT_EQ(Run(arguments), 0) << errors_.toStdString();
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(output_, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << output_.toStdString();
        return document.array();
    }

    // Static, because the test framework makes a new fixture object for each test while the
    // database must outlive them all.
    static inline ProgramFolder* program_ = nullptr;
    static inline QString* database_ = nullptr;
    static inline QByteArray output_;
    static inline QString errors_;
};

// A line of words, each looked up as the search looks it up in forms.db (the
// least id of the word; any form: its initial form), and its answers worked
// out in SQL: the sentences that hold every word, and in them every
// occurrence of any of them.
struct Expected {
    qint64 sentences = 0;
    qint64 occurrences = 0;
    QList<QStringList> books; // title, file name, sentences, words; in order of the first hit
    QHash<QString, qint64> forms;
};

Expected ExpectedBySql(Sql& sql, Sql& forms, const QStringList& words, bool exact)
{
    // The one column decides the mode: exact compares a word row's own form, any form compares its
    // initial form. The ids looked up below must be of the same kind.
    const QString column = exact ? QStringLiteral("form_id") : QStringLiteral("initform_id");
    QStringList ids;
    for (const QString& word : words) {
        // The word is bound as a parameter; only the numeric id that comes back is pasted into the
        // SQL further down.
        const qint64 id = forms.Number(exact ? QStringLiteral("select id from forms where word=?1 order by id limit 1")
                                             : QStringLiteral("select initform_id from forms where word=?1 order by id limit 1"),
            word);
        EXPECT_NE(id, -1) << word.toStdString() << " is no dictionary word";
        ids.append(QString::number(id));
    }
    QStringList each;
    // The distinct matters for a line of one word, where no intersect follows to remove
    // duplicates: a sentence with the word twice would otherwise count as two.
    for (const QString& id : ids)
        each.append(QStringLiteral("select distinct sequence_id from words where %1=%2").arg(column, id));
    const QString hits = QStringLiteral("with hits(id) as (%1) ").arg(each.join(QStringLiteral(" intersect ")));
    // Counts word rows, not sentences: for «он был», a hit with «он» twice and «был» once adds 3.
    // A row is counted once even if two words of the line share an id, since "in" ignores repeats.
    const QString matched = QStringLiteral("sequence_id in (select id from hits) and %1 in (%2)").arg(column, ids.join(u','));
    Expected expected;
    expected.sentences = sql.Number(hits + QStringLiteral("select count(*) from hits"));
    expected.occurrences = sql.Number(hits + QStringLiteral("select count(*) from words where ") + matched);
    // The inner count takes all words of the book, matched or not. Grouping starts from the hits,
    // so a book without any is absent, and min(h.id) puts the book with the earliest hit first.
    expected.books = sql.Rows(hits
        + QStringLiteral("select b.title, b.filename, count(*), (select count(*) from words w join sequences s2 "
                         "on s2.id=w.sequence_id where s2.book_id=b.id) from hits h join sequences s on s.id=h.id "
                         "join books b on b.id=s.book_id group by b.id order by min(h.id)"));
    // Forms by id: the dictionary's text for its ids, unknown_words' for the database's own.
    QHash<QString, qint64> byId;
    for (const QStringList& row : sql.Rows(
             hits + QStringLiteral("select form_id, count(*) from words where ") + matched + " group by form_id"))
        byId[row.value(0)] = row.value(1).toLongLong();
    QStringList known;
    for (auto it = byId.cbegin(); it != byId.cend(); ++it)
        known.append(it.key());
    QHash<QString, QString> texts;
    // An id may stand in several rows; min(word) settles on one text for it. Ids that forms.db
    // does not hold simply give no row, and SQLite accepts the empty list that arises when nothing
    // matched.
    for (const QStringList& row : forms.Rows(
             QStringLiteral("select id, min(word) from forms where id in (%1) group by id").arg(known.join(u','))))
        texts[row.value(0)] = row.value(1);
    for (const QStringList& row : sql.Rows(QStringLiteral("select id, word from unknown_words where id<0")))
        texts[row.value(0)] = row.value(1);
    // Different ids can have the same text, so their counts are added: 3 for one id and 2 for
    // another become 5 under one form. An id without a text would show up under the empty key.
    for (auto it = byId.cbegin(); it != byId.cend(); ++it)
        expected.forms[texts.value(it.key())] += it.value();
    return expected;
}

TEST_F(CountCommand, JsonAgreesWithSqlOverTheDatabasesTables)
{
    Sql sql(*database_);
    Sql forms(program_->path("forms.db"));
    ASSERT_TRUE(sql.ok() && forms.ok());
    const struct {
        const char* line;
        bool exact;
    } cases[] = {
        { "он", false }, { "он", true }, { "был", false }, { "был", true }, { "глаз", false },
        { "сказал", true }, { "он был", false }, { "он был", true }, { "рука он", false },
        { "она сказала", false },
    };
    for (const auto& c : cases) {
        const QString line = QString::fromUtf8(c.line);
        const std::string where = std::string(c.line) + (c.exact ? " (exact)" : " (any form)");
        QStringList arguments { "count", "--format", "json", "-q", line, *database_ };
        // Position 1 is right behind the command name, ahead of the other options.
        if (c.exact)
            arguments.insert(1, QStringLiteral("--exact"));
        const QJsonArray answers = RunJson(arguments);
        ASSERT_EQ(answers.size(), 1) << where;
        const QJsonObject answer = answers.at(0).toObject();
        EXPECT_EQ(answer.value("query").toString(), line);
        EXPECT_EQ(answer.value("database").toString(), *database_);

        // Splitting at the space is enough because these lines are plain words, without signs for
        // exclusion, prefixes or phrases; ExpectedBySql knows none of those.
        const Expected expected = ExpectedBySql(sql, forms, line.split(u' '), c.exact);
        // Without this, a line missing from the excerpts would compare zero with zero and prove
        // nothing.
        ASSERT_GT(expected.sentences, 0) << where << ": the excerpts should hold the line";
        EXPECT_EQ(answer.value("sentences").toInteger(), expected.sentences) << where;
        EXPECT_EQ(answer.value("occurrences").toInteger(), expected.occurrences) << where;
        // Kept as a list, so the order of the books is compared too; the forms below go into a
        // hash, where order does not count.
        QList<QStringList> books;
        for (const QJsonValue& book : answer.value("books").toArray()) {
            const QJsonObject object = book.toObject();
            books.append({ object.value("title").toString(), object.value("file_name").toString(),
                QString::number(object.value("sentences").toInteger()),
                QString::number(object.value("words").toInteger()) });
        }
        EXPECT_EQ(books, expected.books) << where;
        // From here to the end of the loop body this name hides the forms.db connection, which
        // ExpectedBySql has already used for this case.
        QHash<QString, qint64> forms;
        qint64 formSum = 0;
        for (const QJsonValue& form : answer.value("forms").toArray()) {
            forms[form.toObject().value("form").toString()] += form.toObject().value("occurrences").toInteger();
            formSum += form.toObject().value("occurrences").toInteger();
        }
        // The program's forms must add up to its occurrences, so no occurrence is left out or
        // listed under two forms.
        EXPECT_EQ(formSum, expected.occurrences) << where;
        EXPECT_EQ(forms, expected.forms) << where;
    }
}

// The counts read from the words' sentence lists equal those stepped from the
// rows: a copy whose lists a change to one row has made stale is counted from
// its rows, and a sentence added behind the lists' back is counted there.
TEST_F(CountCommand, SentenceListsCountAsTheRowsDo)
{
    const QString rows = program_->path("rows.db");
    // QFile::copy does not overwrite, so a file left under this name would make it fail.
    QFile::remove(rows);
    ASSERT_TRUE(QFile::copy(*database_, rows));
    // The copy takes over the source's permissions, and the update below needs to write.
    QFile::setPermissions(rows, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_EQ(Sql(*database_).Number("select count(*) from word_postings_state"), 1);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(rows.toUtf8().constData(), &db), SQLITE_OK);
        // Setting form_id to itself leaves all the data as it was, yet afterwards
        // word_postings_state is empty where it had one row. The two databases thus hold the same
        // words and differ in whether their lists count as current.
        const int changed
            = sqlite3_exec(db, "update words set form_id=form_id where id=(select min(id) from words)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        // Asserted only after the close, because a failed ASSERT leaves the function at once and
        // would keep the connection open.
        ASSERT_EQ(changed, SQLITE_OK);
    }
    ASSERT_EQ(Sql(rows).Number("select count(*) from word_postings_state"), 0);

    const char* const lines[] = { "он", "он был", "он он", "был -он", "глаз -рука -он", "сказ*", "сказ* -он",
        "пошел", "пошёл", "шел идти", "Петрович", "Петрович он", "чебурашка", "он чебурашка", "-он сказ*",
        // Phrases and distances, alone, twice, beside words and taken away.
        "\"он был\"", "\"он был\"~3", "\"сказ* он\"~2", "он \"он был\"", "\"и он\" \"он и\"", "\"он он\"~5",
        "он -\"он был\"", "\"был бы\"~1 -он", "\"и и\"~2", "\"чебурашка он\"" };
    int answered = 0;
    // 25 lines in two modes give 50 comparisons, each of them two runs of the program.
    for (const bool exact : { false, true }) {
        for (const char* line : lines) {
            QStringList arguments { "count", "--format", "json", "-q", QString::fromUtf8(line) };
            if (exact)
                arguments.insert(1, QStringLiteral("--exact"));
            const std::string where = std::string(line) + (exact ? " (exact)" : " (any form)");
            const QJsonArray fromLists = RunJson(arguments + QStringList { *database_ });
            const QJsonArray fromRows = RunJson(arguments + QStringList { rows });
            ASSERT_EQ(fromLists.size(), 1) << where;
            ASSERT_EQ(fromRows.size(), 1) << where;
            QJsonObject lists = fromLists.at(0).toObject();
            QJsonObject stepped = fromRows.at(0).toObject();
            // The path is the one field that must differ. With it gone, the whole answers are
            // compared, books and forms included.
            lists.remove("database");
            stepped.remove("database");
            EXPECT_EQ(lists, stepped) << where;
            answered += lists.value("sentences").toInteger() > 0 ? 1 : 0;
        }
    }
    // Two empty answers also agree, so at least 30 of the 50 comparisons must have found
    // sentences.
    EXPECT_GE(answered, 30) << "most lines should have answers in the excerpts";

    // Lists made stale are not read: a sentence with «он» added to a copy whose
    // lists were current is counted.
    const auto sentencesOfHe = [&](const QString& database) {
        // -1 marks an answer that did not come, apart from a true count of zero; the check on the
        // first count stops the test in either case.
        const QJsonArray counted = RunJson({ "count", "--exact", "--format", "json", "-q", "он", database });
        return counted.isEmpty() ? -1 : counted.at(0).toObject().value("sentences").toInteger();
    };
    const QString added = program_->path("added.db");
    QFile::remove(added);
    ASSERT_TRUE(QFile::copy(*database_, added));
    QFile::setPermissions(added, QFile::ReadOwner | QFile::WriteOwner);
    const qint64 before = sentencesOfHe(added);
    ASSERT_GT(before, 0);
    Sql forms(program_->path("forms.db"));
    const qint64 he = forms.Number("select id from forms where word=?1 order by id limit 1", "он");
    // Read from the same row as the id above, so it exists whenever that one does. The new word
    // row needs both ids to look like an indexed one.
    const qint64 heInitform = forms.Number("select initform_id from forms where word=?1 order by id limit 1", "он");
    ASSERT_GT(he, 0);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(added.toUtf8().constData(), &db), SQLITE_OK);
        // The order of the two statements matters: the word row takes the highest sentence id,
        // which by then is the new one. If the last sentence was 100, the new one is 101 and the
        // word points to 101.
        const QByteArray add = QStringLiteral("insert into sequences select max(id)+1, 'Он.', null from sequences;"
                                              "insert into words select max(id)+1, %1, %2, (select max(id) from "
                                              "sequences) from words;")
                                   .arg(he)
                                   .arg(heInitform)
                                   .toUtf8();
        // Inside this block the name is SQLite's result code; after it, "added" is the path of the
        // copy again.
        const int added = sqlite3_exec(db, add.constData(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ASSERT_EQ(added, SQLITE_OK);
    }
    EXPECT_EQ(sentencesOfHe(added), before + 1);
}

// One object per line and database, in that order, zero answers too; the
// other formats carry the same numbers.
TEST_F(CountCommand, EveryLineAndDatabaseIsCountedInEveryFormat)
{
    const QString copy = program_->path("copy.db");
    ASSERT_TRUE(QFile::copy(*database_, copy));
    // Two lines over two databases give four answers. The lines change fastest: index 1 is the
    // second line on the first database, index 2 the first line on the copy.
    const QJsonArray answers = RunJson({ "count", "--format", "json", "-q", "он", "-q", "чебурашка", *database_, copy });
    ASSERT_EQ(answers.size(), 4);
    const QJsonObject he = answers.at(0).toObject();
    EXPECT_EQ(answers.at(1).toObject().value("query").toString(), QStringLiteral("чебурашка"));
    EXPECT_EQ(answers.at(1).toObject().value("sentences").toInteger(), 0);
    EXPECT_TRUE(answers.at(1).toObject().value("books").toArray().isEmpty());
    EXPECT_EQ(answers.at(2).toObject().value("database").toString(), copy);
    EXPECT_EQ(answers.at(2).toObject().value("sentences"), he.value("sentences"));

    ASSERT_EQ(Run({ "count", "--format", "csv", "-q", "он", *database_ }), 0) << errors_.toStdString();
    // Each record ends in CRLF, so the split leaves an empty last part, which is dropped. Record 0
    // is not compared; record 1 is the total for the line.
    const QStringList records = QString::fromUtf8(output_).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GE(records.size(), 3);
    // The path is expected without quotes, which holds as long as it contains no comma, quote or
    // line break.
    EXPECT_EQ(records.at(1),
        QStringLiteral("он,%1,итог,,,,%2,%3,")
            .arg(*database_)
            .arg(he.value("sentences").toInteger())
            .arg(he.value("occurrences").toInteger()));
    ASSERT_EQ(Run({ "count", "-q", "он", *database_ }), 0);
    // The newline belongs to the searched text: without it, a count of 12 would also be found in
    // 123.
    EXPECT_TRUE(QString::fromUtf8(output_).contains(
        QStringLiteral("Предложений: %1\n").arg(he.value("sentences").toInteger())));
    // An option that search accepts is refused by count, with exit code 2 and a message on the
    // error stream.
    EXPECT_EQ(Run({ "count", "--limit", "5", "-q", "он", *database_ }), 2);
    EXPECT_TRUE(errors_.contains(QStringLiteral("неизвестный параметр --limit"))) << errors_.toStdString();
}

// search --sample: the books' equal shares, a seeded random choice in sentence
// order, and the first hits as without the option.
TEST_F(CountCommand, SearchSampleShowsSharesOfTheBooksOrASeededChoice)
{
    const QJsonArray counted = RunJson({ "count", "--format", "json", "-q", "он", *database_ });
    ASSERT_EQ(counted.size(), 1);
    const QJsonArray books = counted.at(0).toObject().value("books").toArray();
    // The sample below asks for 15 hits from three books, 5 from each. That can only come out even
    // if every book has at least 5, which the loop makes sure of.
    ASSERT_EQ(books.size(), 3);
    for (const QJsonValue& book : books)
        ASSERT_GE(book.toObject().value("sentences").toInteger(), 5);

    // Gives the hit ids in the order the program printed them, so that sorting can be checked, and
    // the number of fragments for each book title.
    const auto hits = [](const QJsonArray& fragments) {
        QList<int> ids;
        QHash<QString, int> perBook;
        for (const QJsonValue& fragment : fragments) {
            ids.append(fragment.toObject().value("hit_sentence_id").toInt());
            ++perBook[fragment.toObject().value("book_title").toString()];
        }
        return std::pair(ids, perBook);
    };
    const auto [shared, perBook] = hits(RunJson({ "search", "--sample", "books", "--limit", "15", "--format", "json",
        "-q", "он", *database_ }));
    EXPECT_EQ(perBook.size(), 3);
    for (const int taken : perBook)
        EXPECT_EQ(taken, 5);
    EXPECT_TRUE(std::is_sorted(shared.begin(), shared.end()));

    const QStringList random { "search", "--sample", "random", "--limit", "15", "--format", "json", "-q", "он" };
    const auto first = hits(RunJson(random + QStringList { "--seed", "1", *database_ })).first;
    // The same seed must repeat the choice, ids and order alike, and another seed must give a
    // different one. The seeds are fixed, so the test does not depend on chance from run to run.
    EXPECT_EQ(hits(RunJson(random + QStringList { "--seed", "1", *database_ })).first, first);
    EXPECT_NE(hits(RunJson(random + QStringList { "--seed", "2", *database_ })).first, first);
    EXPECT_EQ(first.size(), 15);
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));

    ASSERT_EQ(Run({ "search", "--limit", "15", "--format", "json", "-q", "он", *database_ }), 0);
    // Copied because the next Run replaces output_. The two outputs are then compared byte for
    // byte, not just by their hits.
    const QByteArray plain = output_;
    ASSERT_EQ(Run({ "search", "--sample", "first", "--limit", "15", "--format", "json", "-q", "он", *database_ }), 0);
    EXPECT_EQ(output_, plain);
    // A limit of 100001 and an unknown kind of sample are both refused with exit code 2, not cut
    // down or replaced by a default.
    EXPECT_EQ(Run({ "search", "--limit", "100001", "-q", "он", *database_ }), 2);
    EXPECT_EQ(Run({ "search", "--sample", "some", "-q", "он", *database_ }), 2);
}

} // namespace
