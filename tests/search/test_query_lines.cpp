// Query lines against a small database that the real indexing job built:
// words outside the dictionary, ё and е, phrases, distance, exclusion and
// prefixes, in both modes, and the lines the search refuses.
#include "common/RecordingSteps.h"
#include "common/TestDictionary.h"
#include "common/TestSupport.h"
#include "database/PrefixLists.h"
#include "database/SqliteDatabase.h"
#include "database/WordPostings.h"
#include "dictionary/WordLookup.h"
#include "indexing/TEXT_PROCESS.h"
#include "search/DO_SEARCH.h"
#include "search/MatchedWords.h"
#include "search/QueryPreparation.h"
#include "search/QueryTerms.h"
#include "search/QueryTree.h"
#include "search/WORDS_EXCLUDER.h"
#include "text/ReadTextFile.h"

#include <QFile>
#include <climits>
#include <gtest/gtest.h>
#include <utility>

namespace {

std::vector<FormRow> Words()
{
    return {
        { 100, "старый", 100 }, { 101, "старого", 100 }, { 102, "старая", 100 }, //
        { 200, "князь", 200 }, { 201, "князя", 200 }, //
        { 301, "писал", 300 }, { 302, "писала", 300 }, { 300, "писать", 300 }, //
        { 500, "шёл", 510 }, { 501, "шел", 510 }, { 510, "идти", 510 }, //
        { 520, "пришёл", 530 }, { 521, "пришел", 530 }, //
        { 600, "и", 600 }, { 610, "в", 610 }, { 620, "дом", 620 }, //
        { 630, "сказал", 631 }, { 631, "сказать", 631 }, { 640, "добрый", 640 }, //
        { 700, "мел", 700 }, { 710, "мёл", 720 }, { 720, "мести", 720 }, //
        { 103, "стадо", 103 }, { 104, "старик", 104 }, // «стадо» stands between forms of «стар»
    };
}

// One sentence per line; ids 1, 2, … in this order.
const QStringList kSentences = {
    QStringLiteral("Старый князь сказал."), // 1
    QStringLiteral("Князь старый и больной."), // 2
    QStringLiteral("Старый добрый князь шел."), // 3
    QStringLiteral("Савельич шёл в дом."), // 4
    QStringLiteral("Троекуров сказал, что старый слуга и князь ушли."), // 5
    QStringLiteral("Он писал, она писала письма писателю."), // 6
    QStringLiteral("Кто-то старый."), // 7
    QStringLiteral("Очень очень старый князь."), // 8
    QStringLiteral("Пришёл старый."), // 9
    QStringLiteral("Князь ушёл."), // 10
    QStringLiteral("Мел лежал."), // 11
    QStringLiteral("Он мёл двор."), // 12
    QStringLiteral("Стадо и старик."), // 13
};

class QueryLines : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dictionary_ = new WORDS_CHECKER;
        ASSERT_TRUE(BuildDictionary(*dictionary_, Words()));
        program_ = new ProgramFolder;
        ASSERT_TRUE(program_->isValid());
        database_ = new QString(Index(QStringLiteral("every.db"), false));
    }
    static void TearDownTestSuite()
    {
        delete database_;
        delete program_;
        delete dictionary_;
    }

    // The sentences indexed into a fresh database by the indexing job.
    static QString Index(const QString& name, bool dictionaryWordsOnly,
        const QStringList& sentences = kSentences, WORDS_CHECKER* dictionary = dictionary_,
        bool capped = false)
    {
        const QString database = program_->NewDatabase(name);
        const QString text = sentences.join(u'\n') + u'\n';
        const QString file = program_->WriteFile(QStringLiteral("texts/") + name + QStringLiteral(".txt"),
            QByteArray("\xEF\xBB\xBF") + text.toUtf8());
        IndexingSetup setup;
        setup.programDir = program_->dir();
        setup.targetDatabasePath = database;
        setup.dictionary = dictionary;
        setup.dictionaryWordsOnly = dictionaryWordsOnly;
        setup.capped = capped;
        setup.files = { { file, QFile(file).size() } };
        RecordingSteps steps;
        IndexingShared shared;
        TEXT_PROCESS job(setup, steps, shared);
        job.start();
        job.wait();
        EXPECT_TRUE(job.status().ok()) << job.status().message().toStdString();
        return database;
    }

    struct Outcome {
        QList<int32_t> hits;
        QStringList warnings;
        QList<SearchFragment> fragments;
        QList<LineTotals> totals;
    };

    // How a prefix finds the words a database holds (DO_SEARCH::SetPrefixLeapsFrom).
    // ByLeaps also checks a prefix beside a rarer word in that word's
    // sentences (DO_SEARCH::kCheckSentencesUpTo); ByLeapsStreamed never does.
    enum class PrefixWay { AsTheJobChooses, AskEachWord, ByLeaps, ByLeapsStreamed };

    static Outcome Search(const QString& line, bool exact, const QString& database = *database_,
        PrefixWay way = PrefixWay::AsTheJobChooses, int32_t limit = 100,
        WORDS_CHECKER* dictionary = dictionary_, bool prefixLists = true,
        int64_t shortListsUpTo = DO_SEARCH::kShortListUpTo)
    {
        struct Steps : SearchSteps {
            Outcome outcome;
            void ReportFailure(const QString& message) override { outcome.warnings << message; }
            void Append(const QList<SearchFragment>& fragments) override
            {
                for (const SearchFragment& fragment : fragments)
                    outcome.hits << fragment.hitSentenceId;
                outcome.fragments += fragments;
            }
            void Count(const LineTotals& totals) override { outcome.totals << totals; }
            void Finish(int32_t, int32_t) override { }
        } steps;
        SearchRequest request;
        request.databases = { database };
        request.query_lines = { line };
        request.options.limit = limit;
        request.options.exact = exact;
        SearchShared shared;
        WORDS_EXCLUDER excluder;
        DO_SEARCH job(request, shared, *dictionary, excluder, steps);
        if (way != PrefixWay::AsTheJobChooses)
            job.SetPrefixLeapsFrom(way == PrefixWay::AskEachWord ? INT_MAX : 0);
        job.SetSentenceChecks(way != PrefixWay::ByLeapsStreamed);
        job.SetPrefixLists(prefixLists);
        job.SetShortListsUpTo(shortListsUpTo);
        job.RunOnCallingThread();
        return steps.outcome;
    }

    static void ExpectTotalsOfTheFragments(const Outcome& outcome, const QString& line, bool exact);

    // A copy of the database without the words' sentence lists, where a
    // prefix of many words leaps through the occurrences' index instead.
    static QString WithoutLists(const QString& database)
    {
        return ChangedCopy(database, QStringLiteral(".without-lists.db"),
            DropWordPostingsStatements().join(u';').toUtf8().constData());
    }

    // A copy whose lists were made before they had heads: a prefix reads its
    // held words from the lists' index instead.
    static QString WithoutHeads(const QString& database)
    {
        return ChangedCopy(database, QStringLiteral(".without-heads.db"), "drop table word_postings_heads");
    }

    static QString ChangedCopy(const QString& database, const QString& suffix, const char* change)
    {
        const QString copy = database + suffix;
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(database, copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        EXPECT_TRUE(ExecSql(copy, change)) << change;
        return copy;
    }

    static inline WORDS_CHECKER* dictionary_ = nullptr;
    static inline ProgramFolder* program_ = nullptr;
    static inline QString* database_ = nullptr;
};

TEST_F(QueryLines, FindTheSentencesTheSyntaxAsksFor)
{
    const struct {
        const char* line;
        bool exact;
        QList<int32_t> hits;
    } cases[] = {
        { "старый князь", false, { 1, 2, 3, 5, 8 } },
        { "старого князя", false, { 1, 2, 3, 5, 8 } },
        { "старого князя", true, {} },
        { "\"старый князь\"", false, { 1, 8 } },
        { "\"старый князь\"", true, { 1, 8 } },
        { "\"старого князя\"", false, { 1, 8 } },
        { "\"старый князь", false, { 1, 8 } }, // a quote left open runs to the end
        { "\"князь старый\"", false, { 2 } },
        { "\"старый князь\"~1", false, { 1, 3, 8 } },
        { "\"старый князь\"~3", false, { 1, 3, 5, 8 } },
        { "\"старый князь\"~3", true, { 1, 3, 5, 8 } },
        { "\"старый князь\"~0", false, { 1, 8 } },
        // 9 ends with «старый», 10 begins with «Князь»: consecutive occurrences, two sentences.
        { "\"старый\" \"князь\"", false, { 1, 2, 3, 5, 8 } },
        { "\"очень очень\"", false, { 8 } }, // the same word twice
        { "\"очень очень\"", true, { 8 } },
        { "\"старый старый\"", false, {} },
        { "\"старый старый\"~5", false, {} },
        { "князь -старый", false, { 10 } },
        { "князь -старый", true, { 10 } },
        { "князь -\"старый князь\"", false, { 2, 3, 5, 10 } },
        { "старый -князь -кто-то", false, { 9 } },
        { "кто-то", false, { 7 } }, // a hyphen inside a word is no minus
        { "савельич", false, { 4 } },
        { "савельич", true, { 4 } },
        { "Троекуров сказал", false, { 5 } },
        { "троекуров князь", true, { 5 } },
        { "незнакомец князь", false, {} }, // a word the database does not hold: nothing
        { "шел", true, { 3, 4 } },
        { "шёл", true, { 3, 4 } },
        { "шел", false, { 3, 4 } },
        { "пришел", true, { 9 } },
        // ё and е are one letter in exact mode; any form keeps to the lexeme of the typed word.
        { "мел", true, { 11, 12 } },
        { "мел", false, { 11 } },
        { "мёл", false, { 12 } },
        { "мести", false, { 12 } },
        { "писа*", true, { 6 } },
        { "писа*", false, { 6 } },
        { "писат*", true, { 6 } }, // «писателю» is outside the dictionary
        { "стар* -князь", true, { 7, 9, 13 } },
        { "\"стар* князь\"", false, { 1, 8 } },
        { "сказ* князь", false, { 1, 5 } },
        { "савел*", false, { 4 } },
    };
    for (const auto& c : cases) {
        const Outcome outcome = Search(QString::fromUtf8(c.line), c.exact);
        EXPECT_EQ(outcome.hits, c.hits) << c.line << (c.exact ? " (exact)" : " (any form)");
        EXPECT_TRUE(outcome.warnings.isEmpty()) << c.line;
        ExpectTotalsOfTheFragments(outcome, QString::fromUtf8(c.line), c.exact);
    }
}

// Every hit is shown (the limit is above them all), so the totals, counted from
// the stored word ids, must say what the fragments show: the same sentences,
// and as many occurrences, per form, as the words the highlighting marks in
// their text. The fragments carry those marks as the job made them.
void QueryLines::ExpectTotalsOfTheFragments(const Outcome& outcome, const QString& line, bool exact)
{
    const std::string where = line.toStdString() + (exact ? " (exact)" : " (any form)");
    ASSERT_EQ(outcome.totals.size(), 1) << where;
    const LineTotals& totals = outcome.totals.front();
    EXPECT_EQ(totals.queryLine, line);
    EXPECT_EQ(totals.sentences, outcome.hits.size()) << where;
    QList<int32_t> counted;
    for (const BookTotals& book : totals.books)
        counted += book.hitSentenceIds;
    EXPECT_EQ(counted, outcome.hits) << where;
    QHash<QString, int64_t> marked;
    int64_t occurrences = 0;
    for (const SearchFragment& fragment : outcome.fragments) {
        QString hit;
        for (const FragmentSentence& sentence : fragment.sentences) {
            if (sentence.id == fragment.hitSentenceId)
                hit = sentence.text;
        }
        EXPECT_EQ(fragment.matches, MatchedWords(hit, line, *dictionary_, exact)) << where;
        occurrences += fragment.matches.size();
        for (const MatchedWord& word : fragment.matches)
            ++marked[word.text.toLower()];
    }
    EXPECT_EQ(totals.occurrences, occurrences) << where;
    int64_t formSum = 0;
    for (const FormTotals& form : totals.forms)
        formSum += form.occurrences;
    EXPECT_EQ(formSum, totals.occurrences) << where;
    // Forms by their stored text; the marks fold ё and е apart only as the text has them.
    if (exact) {
        QHash<QString, int64_t> forms;
        for (const FormTotals& form : totals.forms)
            forms[form.form] += form.occurrences;
        EXPECT_EQ(forms, marked) << where;
    }
}

// A prefix of many dictionary words finds the words the database holds, each
// with its first occurrence, in one pass over the words' sentence lists (or,
// without them, by leaps through the occurrences' index), and reads a word's
// rows only when the search needs more of them; a prefix of few asks for each
// word. The ways find the same sentences wherever a prefix stands, including
// a word outside the dictionary and a form the index holds between two forms
// of the prefix (стадо between старый and старик). Beside a rarer word, the
// prefix is checked in that word's sentences, which finds the same again.
TEST_F(QueryLines, PrefixByLeapsFindsWhatAskingEachWordFinds)
{
    const QString withoutLists = WithoutLists(*database_);
    const QString withoutHeads = WithoutHeads(*database_);
    const struct {
        const char* line;
        QList<int32_t> exact;
        QList<int32_t> any;
    } cases[] = {
        { "стар*", { 1, 2, 3, 5, 7, 8, 9, 13 }, { 1, 2, 3, 5, 7, 8, 9, 13 } },
        { "писа*", { 6 }, { 6 } },
        { "савел*", { 4 }, { 4 } }, // only a word outside the dictionary
        { "стар* князь", { 1, 2, 3, 5, 8 }, { 1, 2, 3, 5, 8 } },
        { "сказ* стар*", { 1, 5 }, { 1, 5 } },
        { "\"стар* князь\"", { 1, 8 }, { 1, 8 } },
        { "\"очень стар*\"", { 8 }, { 8 } },
        { "\"оче* оче*\"", { 8 }, { 8 } }, // the next occurrence of a word in the same sentence
        { "\"стар* и\"~1", { 2, 5 }, { 2, 5 } },
        { "князь -стар*", { 10 }, { 10 } },
        { "стар* -князь -стад*", { 7, 9 }, { 7, 9 } },
        { "пришё* -\"стар* князь\"", { 9 }, { 9 } },
        { "незн*", {}, {} },
        { "князь стар* -стад*", { 1, 2, 3, 5, 8 }, { 1, 2, 3, 5, 8 } },
        { "и стар* -стад*", { 2, 5 }, { 2, 5 } },
        { "старик стад*", { 13 }, { 13 } },
        { "шел стар*", { 3 }, { 3 } }, // шел and шёл lead to sentences 3 and 4
        { "стар* троекуров", { 5 }, { 5 } },
        { "троекуров -стар*", {}, {} },
    };
    for (const auto& c : cases) {
        for (const bool exact : { true, false }) {
            const QString line = QString::fromUtf8(c.line);
            const Outcome each = Search(line, exact, *database_, PrefixWay::AskEachWord);
            const Outcome lists = Search(line, exact, *database_, PrefixWay::ByLeaps);
            const Outcome leaps = Search(line, exact, withoutLists, PrefixWay::ByLeaps);
            const Outcome index = Search(line, exact, withoutHeads, PrefixWay::ByLeaps);
            const Outcome streamed = Search(line, exact, *database_, PrefixWay::ByLeapsStreamed);
            EXPECT_EQ(each.hits, exact ? c.exact : c.any) << c.line << (exact ? " (exact)" : " (any form)");
            EXPECT_EQ(lists.hits, each.hits) << c.line << (exact ? " (exact)" : " (any form)");
            EXPECT_EQ(index.hits, each.hits) << c.line << (exact ? " (exact)" : " (any form)");
            EXPECT_EQ(streamed.hits, each.hits) << c.line << (exact ? " (exact)" : " (any form)");
            EXPECT_EQ(leaps.hits, each.hits) << c.line << (exact ? " (exact)" : " (any form)");
            EXPECT_EQ(lists.warnings, each.warnings) << c.line;
            ASSERT_EQ(lists.totals.size(), 1) << c.line;
            ASSERT_EQ(leaps.totals.size(), 1) << c.line;
            EXPECT_EQ(lists.totals.front().sentences, leaps.totals.front().sentences) << c.line;
            EXPECT_EQ(lists.totals.front().occurrences, leaps.totals.front().occurrences) << c.line;
        }
    }
}

// Past kMaxPrefixWords held words a prefix keeps the first ones by id and says
// so once; leaping keeps the same ones and says the same.
TEST_F(QueryLines, PrefixByLeapsKeepsTheSameWordsPastTheCap)
{
    const int words = kMaxPrefixWords + 30;
    const QString letters = QStringLiteral("абвгдежзиклмнопрстуфхцчшщэюя");
    std::vector<FormRow> rows;
    QStringList sentences;
    QStringList sentence;
    for (int i = 0; i < words; ++i) {
        const int n = letters.size();
        const QString word
            = QStringLiteral("пах") + letters[i / (n * n)] + letters[i / n % n] + letters[i % n];
        rows.emplace_back(10000 + i, word, 10000 + i); // in word order, so ids and words ascend together
        sentence << word;
        if (sentence.size() == 10 || i + 1 == words)
            sentences << std::exchange(sentence, {}).join(u' ') + u'.';
    }
    WORDS_CHECKER many;
    ASSERT_TRUE(BuildDictionary(many, rows));
    const QString database = Index(QStringLiteral("many.db"), false, sentences, &many);
    for (const bool exact : { true, false }) {
        const Outcome each
            = Search(QStringLiteral("пах*"), exact, database, PrefixWay::AskEachWord, 1000, &many);
        const Outcome lists
            = Search(QStringLiteral("пах*"), exact, database, PrefixWay::ByLeaps, 1000, &many);
        const Outcome leaps
            = Search(QStringLiteral("пах*"), exact, WithoutLists(database), PrefixWay::ByLeaps, 1000, &many);
        const Outcome index
            = Search(QStringLiteral("пах*"), exact, WithoutHeads(database), PrefixWay::ByLeaps, 1000, &many);
        // The last three sentences hold only words past the first kMaxPrefixWords.
        EXPECT_EQ(each.hits.size(), sentences.size() - 3) << exact;
        EXPECT_EQ(lists.hits, each.hits) << exact;
        EXPECT_EQ(leaps.hits, each.hits) << exact;
        EXPECT_EQ(index.hits, each.hits) << exact;
        ASSERT_EQ(each.warnings.size(), 1) << each.warnings.join(u'\n').toStdString();
        EXPECT_EQ(lists.warnings, each.warnings);
        EXPECT_EQ(leaps.warnings, each.warnings);
        EXPECT_EQ(index.warnings, each.warnings);
    }
}

// The sentence lists are asked for a prefix's held words range by range
// where its candidates' ids lie far apart: the words of every range are found.
TEST_F(QueryLines, PrefixByListsFindsWordsWhoseIdsLieFarApart)
{
    const std::vector<FormRow> rows = {
        { 100, "пахать", 100 }, { 101, "пахал", 100 }, { 102, "пахала", 100 }, //
        { 20000, "пахарь", 20000 }, { 20001, "пахаря", 20000 }, //
        { 90000, "пахота", 90000 }, { 30000, "поле", 30000 }, { 30100, "и", 30100 },
    };
    const QStringList sentences = {
        QStringLiteral("Поле и поле."), // 1
        QStringLiteral("Пахаря поле."), // 2
        QStringLiteral("Пахал поле."), // 3
        QStringLiteral("Пахота."), // 4
        QStringLiteral("Пахарь и пахала."), // 5
    };
    WORDS_CHECKER far;
    ASSERT_TRUE(BuildDictionary(far, rows));
    const QString database = Index(QStringLiteral("far.db"), false, sentences, &far);
    const QString withoutHeads = WithoutHeads(database);
    const struct {
        const char* line;
        QList<int32_t> hits;
    } cases[] = {
        { "пах*", { 2, 3, 4, 5 } },
        { "пах* поле", { 2, 3 } },
        { "\"пах* поле\"", { 2, 3 } },
        { "пах* -поле", { 4, 5 } },
    };
    for (const auto& c : cases) {
        for (const bool exact : { true, false }) {
            const QString line = QString::fromUtf8(c.line);
            const Outcome each = Search(line, exact, database, PrefixWay::AskEachWord, 100, &far);
            const Outcome lists = Search(line, exact, database, PrefixWay::ByLeaps, 100, &far);
            const Outcome index = Search(line, exact, withoutHeads, PrefixWay::ByLeaps, 100, &far);
            EXPECT_EQ(each.hits, c.hits) << c.line << (exact ? " (exact)" : " (any form)");
            EXPECT_EQ(lists.hits, c.hits) << c.line << (exact ? " (exact)" : " (any form)");
            EXPECT_EQ(index.hits, c.hits) << c.line << (exact ? " (exact)" : " (any form)");
            ASSERT_EQ(lists.totals.size(), 1) << c.line;
            EXPECT_EQ(lists.totals.front().occurrences, each.totals.front().occurrences) << c.line;
        }
    }
}

// A database built with a dictionary of a known version keeps the held words
// of each prefix of three or four letters (PrefixLists.h), and a prefix found
// from them finds what its words found one by one: with a word outside the
// dictionary, ё and е, a form between two forms of the prefix (стадо), beside
// words, in phrases and after a minus, in both modes. A longer prefix is not
// kept and is found as before. Any-form highlighting marks a prefix's words by
// their spellings and the held forms that do not begin so (идти under шел*);
// a sentence of more words than the caps keep reads its stored rows as before.
TEST_F(QueryLines, PrefixListsFindWhatTheWordsFind)
{
    WORDS_CHECKER versioned;
    ASSERT_TRUE(BuildDictionary(versioned, Words()));
    versioned.dictionaryVersion = { QStringLiteral("test"), QStringLiteral("1"), QStringLiteral("1") };
    QString longSentence = QStringLiteral("Идти");
    for (int i = 0; i < 16; ++i)
        longSentence += QStringLiteral(" и дом");
    const QStringList sentences = kSentences
        + QStringList { QStringLiteral("Идти в дом."), QStringLiteral("Мести двор."),
              longSentence + QStringLiteral(" шёл.") };
    const QString database = Index(QStringLiteral("prefix-lists.db"), false, sentences, &versioned);
    EXPECT_EQ(QueryRows(database,
                  QStringLiteral("select initforms, candidates, held, sentences from word_postings_prefixes "
                                 "where prefix='стар' order by initforms")),
        (QStringList { "0|4|2|0", "1|2|2|0" })); // of старый старого старая старик, старый and старик
    EXPECT_EQ(QueryRows(database,
                  QStringLiteral("select prefix, initforms, other_spellings from word_postings_prefixes "
                                 "where prefix in ('шел', 'идт', 'мел', 'стар') order by prefix, initforms")),
        (QStringList { "идт|0|", "идт|1|шел шёл", "мел|0|", "мел|1|мести", "стар|0|", "стар|1|", "шел|0|",
            "шел|1|идти" }));
    const char* const lines[] = { "стар*", "стар* князь", "\"стар* князь\"", "князь -стар*", "сказ* стар*",
        "савел*", "пришё*", "пришел*", "шел*", "стад* стари*", "\"оче* оче*\"", "незн*", "стар* троекуров",
        "пис*", "идт*", "мел*", "шел* дом", "\"шел* в\"", "дом -шел*" };
    for (const char* line : lines) {
        for (const bool exact : { true, false }) {
            const std::string where = std::string(line) + (exact ? " (exact)" : " (any form)");
            const QString text = QString::fromUtf8(line);
            const Outcome listed = Search(text, exact, database, PrefixWay::AsTheJobChooses, 100, &versioned);
            const Outcome words
                = Search(text, exact, database, PrefixWay::AsTheJobChooses, 100, &versioned, false);
            EXPECT_EQ(listed.hits, words.hits) << where;
            EXPECT_EQ(listed.warnings, words.warnings) << where;
            ASSERT_EQ(listed.totals.size(), 1) << where;
            ASSERT_EQ(words.totals.size(), 1) << where;
            EXPECT_EQ(listed.totals.front().sentences, words.totals.front().sentences) << where;
            EXPECT_EQ(listed.totals.front().occurrences, words.totals.front().occurrences) << where;
            EXPECT_EQ(listed.totals.front().forms.size(), words.totals.front().forms.size()) << where;
            ASSERT_EQ(listed.fragments.size(), words.fragments.size()) << where;
            for (qsizetype f = 0; f < listed.fragments.size(); ++f)
                EXPECT_EQ(listed.fragments[f].matches, words.fragments[f].matches) << where;
            ExpectTotalsOfTheFragments(listed, text, exact);
        }
    }
    // With the caps, «мести» past the 30th word is not stored, nor held under
    // мел*; the dictionary still makes it a form of мёл.
    const QString capped = Index(QStringLiteral("prefix-lists-capped.db"), false,
        { QStringLiteral("Мел") + longSentence.mid(4) + QStringLiteral(" мести.") }, &versioned, true);
    for (const bool lists : { true, false }) {
        const Outcome found = Search(
            QStringLiteral("мел*"), false, capped, PrefixWay::AsTheJobChooses, 100, &versioned, lists);
        ASSERT_EQ(found.fragments.size(), 1) << lists;
        QStringList marked;
        for (const MatchedWord& word : found.fragments.front().matches)
            marked << word.text;
        EXPECT_EQ(marked, (QStringList { "Мел", "мести" })) << lists;
    }
}

// The first page of several plain words in exact mode reads a word of few
// occurrences from its sentence list and steps the others: with every word stepped (0), with
// only the words of one occurrence read (1) or of two (2), and as the job
// chooses, the hits are the same at every limit. Lists are read only while
// they are current, and a list that does not decode leaves its word stepped.
TEST_F(QueryLines, ShortListsFindWhatSteppingFinds)
{
    const char* const lines[]
        = { "старый", "князь", "старый князь", "князь старый сказал", "сказал", "Троекуров",
              "Троекуров сказал", "Савельич дом", "старый и", "очень князь", "писал", "лес", "старый лес" };
    const auto search = [](const QString& line, bool exact, const QString& database, int32_t limit,
                            int64_t upTo) {
        return Search(line, exact, database, PrefixWay::AsTheJobChooses, limit, dictionary_, true, upTo).hits;
    };
    int found = 0;
    for (const char* line : lines) {
        for (const bool exact : { true, false }) {
            for (const int32_t limit : { 1, 2, 100 }) {
                const QString text = QString::fromUtf8(line);
                const QList<int32_t> stepped = search(text, exact, *database_, limit, 0);
                found += stepped.isEmpty() ? 0 : 1;
                for (const int64_t upTo : { int64_t(1), int64_t(2), DO_SEARCH::kShortListUpTo })
                    EXPECT_EQ(search(text, exact, *database_, limit, upTo), stepped)
                        << line << (exact ? " (exact)" : " (any form)") << " limit " << limit << " up to "
                        << upTo;
            }
        }
    }
    EXPECT_GE(found, 60); // all but the lines of «лес», which no sentence holds

    // Lists that name sentence 1 for «Троекуров» (5 in the rows) are read while
    // their state says they are current, and only then.
    const QString line = QStringLiteral("Троекуров сказал");
    const QString moved = ChangedCopy(*database_, QStringLiteral(".moved-list.db"), "select 1");
    {
        SqliteDatabase db;
        ASSERT_TRUE(db.Open(moved).ok());
        SqliteStatement update(db,
            QStringLiteral("update word_postings set sentences = :L where form_id = "
                           "(select id from unknown_words where word = 'троекуров')"));
        ASSERT_TRUE(update.BindBlob(":L", EncodePostings({ 1 })).Run());
    }
    EXPECT_EQ(search(line, true, moved, 100, DO_SEARCH::kShortListUpTo), QList<int32_t> { 1 });
    EXPECT_EQ(search(line, true, moved, 100, 0), QList<int32_t> { 5 });
    ASSERT_TRUE(ExecSql(moved, "delete from word_postings_state"));
    EXPECT_EQ(search(line, true, moved, 100, DO_SEARCH::kShortListUpTo), QList<int32_t> { 5 });
    // A sentence's rows deleted by hand: the triggers leave the lists stale.
    const QString deleted = ChangedCopy(
        *database_, QStringLiteral(".deleted-rows.db"), "delete from words where sequence_id = 8");
    EXPECT_EQ(search(QStringLiteral("старый князь"), true, deleted, 100, DO_SEARCH::kShortListUpTo),
        (QList<int32_t> { 1, 2, 3, 5 }));
    const QString damaged = ChangedCopy(
        *database_, QStringLiteral(".damaged-lists.db"), "update word_postings set sentences = x'ff'");
    for (const bool exact : { true, false })
        EXPECT_EQ(search(QStringLiteral("старый князь"), exact, damaged, 100, DO_SEARCH::kShortListUpTo),
            search(QStringLiteral("старый князь"), exact, *database_, 100, 0));
}

// A prefix of many held words keeps its sentences too, in rows of at most
// kPrefixChunkBytes: its first page and its totals come from them and
// agree with its words' own rows. Lists that disagree with the rows are read
// only while they are current and made with the search's dictionary; a row
// that does not decode hands over to the words from where it stood.
TEST_F(QueryLines, PrefixSentencesAreReadWhileTheyAreCurrent)
{
    const QString letters = QStringLiteral("абвгдежзиклмнопрстуфхцчшщэюя");
    std::vector<FormRow> rows = { { 30000, "поле", 30000 }, { 30100, "и", 30100 } };
    QStringList words;
    for (int i = 0; i < 140; ++i) {
        const QString word = QStringLiteral("пах") + letters[i / letters.size()] + letters[i % letters.size()];
        rows.emplace_back(10000 + i, word, 10000 + i / 2 * 2); // two forms to a word, ids in word order
        words << word;
    }
    WORDS_CHECKER many;
    ASSERT_TRUE(BuildDictionary(many, rows));
    many.dictionaryVersion = { QStringLiteral("test"), QStringLiteral("1"), QStringLiteral("1") };
    QStringList sentences;
    for (int s = 0; s < 2400; ++s) {
        const QString& word = words[s % words.size()];
        sentences << (s % 3 == 0   ? word + QStringLiteral(" поле.")
                         : s % 3 == 1 ? QStringLiteral("Поле и ") + word + u'.'
                         : s % 7 == 2 ? QStringLiteral("Пахомыч и поле.") // outside the dictionary
                         : s % 5 == 0 ? word + QStringLiteral(" и пахомыч.")
                                      : QStringLiteral("Поле и поле."));
    }
    const QString database = Index(QStringLiteral("prefix-sentences.db"), false, sentences, &many);
    EXPECT_GE(QueryNumber(database,
                  QStringLiteral("select count(*) from word_postings_prefix_sentences where prefix='пах'")),
        4); // two rows a mode at least
    const auto search = [&](const char* line, bool exact, const QString& path, bool lists = true) {
        return Search(QString::fromUtf8(line), exact, path, PrefixWay::AsTheJobChooses, 5000, &many, lists);
    };
    const char* const lines[] = { "пах*", "пах* поле", "пах* -поле", "поле -пах*", "\"пах* поле\"", "паха*",
        "пахо*" };
    for (const char* line : lines) {
        for (const bool exact : { true, false }) {
            const std::string where = std::string(line) + (exact ? " (exact)" : " (any form)");
            const Outcome listed = search(line, exact, database);
            const Outcome words = search(line, exact, database, false);
            EXPECT_FALSE(words.hits.isEmpty()) << where;
            EXPECT_EQ(listed.hits, words.hits) << where;
            EXPECT_TRUE(listed.warnings.isEmpty()) << where;
            ASSERT_EQ(listed.totals.size(), 1) << where;
            EXPECT_EQ(listed.totals.front().occurrences, words.totals.front().occurrences) << where;
        }
    }
    const QList<int32_t> all = search("пах*", true, database, false).hits;
    // How many sentences the first row of the prefix's sentences holds.
    const auto firstRow = [](const QString& path) {
        SqliteDatabase db;
        PostingList list;
        if (db.Open(path).ok()) {
            SqliteStatement row(db,
                QStringLiteral("select sentences from word_postings_prefix_sentences where prefix='пах' and "
                               "initforms=0 order by first_sentence_id limit 1"));
            int size = 0;
            const unsigned char* blob = row.Step() ? row.ColumnBlob(0, &size) : nullptr;
            EXPECT_TRUE(blob && DecodePostings(blob, size, list));
        }
        return qsizetype(list.sentences.size());
    };
    const qsizetype first = firstRow(database);
    ASSERT_GT(first, 0);
    ASSERT_GT(all.size(), first);

    // Sentences that no longer agree with the rows: all but their first row gone.
    const QString cut = ChangedCopy(database, QStringLiteral(".cut.db"),
        "delete from word_postings_prefix_sentences where first_sentence_id>(select min(first_sentence_id) "
        "from word_postings_prefix_sentences)");
    EXPECT_EQ(search("пах*", true, cut).hits, all.mid(0, first)) << "the cut rows are read";
    const struct {
        const char* change;
        const char* why;
    } ignored[] = {
        { "update strofalin_meta set value='2' where key='prefix_lists_content_version'", "another dictionary" },
        { "update unknown_words set word='бобр' where word='пахомыч'", "a word outside the dictionary renamed" },
        { "insert into words (id, sequence_id, form_id, initform_id) select max(id)+1, 1, 30100, 30100 from words",
            "an occurrence added" },
    };
    for (const auto& c : ignored) {
        const QString changed = ChangedCopy(cut, QStringLiteral(".changed.db"), c.change);
        const Outcome outcome = search("пах*", true, changed);
        const Outcome words = search("пах*", true, changed, false);
        EXPECT_EQ(outcome.hits, words.hits) << c.why;
        EXPECT_GT(outcome.hits.size(), first) << c.why;
    }

    // A row that does not decode: the words' own rows from there on.
    const QString damaged = ChangedCopy(database, QStringLiteral(".damaged.db"),
        "update word_postings_prefix_sentences set sentences=x'ff' where first_sentence_id>(select "
        "min(first_sentence_id) from word_postings_prefix_sentences)");
    for (const bool exact : { true, false }) {
        EXPECT_EQ(search("пах*", exact, damaged).hits, search("пах*", exact, database, false).hits) << exact;
        EXPECT_EQ(search("пах* -поле", exact, damaged).hits, search("пах* -поле", exact, database, false).hits)
            << exact;
    }
}

TEST_F(QueryLines, RefuseLinesTheSyntaxCannotRead)
{
    const struct {
        const char* line;
        const char* says;
    } cases[] = {
        { "-старый", "все слова с минусом" },
        { "-старый -\"князь\"", "все слова с минусом" },
        { "*", "не меньше трёх букв" },
        { "князь пи*", "не меньше трёх букв" },
        { "\"старый князь\"~", "после ~ нужно число" },
        { "\"старый князь\"~ князь", "после ~ нужно число" },
    };
    for (const auto& c : cases) {
        const QueryTree tree = ParseQueryLine(QString::fromUtf8(c.line));
        EXPECT_TRUE(tree.error.contains(QString::fromUtf8(c.says)))
            << c.line << " " << tree.error.toStdString();
        const PreparedQuery query = PrepareQuery(
            QStringLiteral("князь\n") + QString::fromUtf8(c.line), 1, *dictionary_);
        EXPECT_EQ(query.refusal, PreparedQuery::Refusal::BadLine) << c.line;
        EXPECT_EQ(query.refusalMessage, tree.error);
    }
}

TEST_F(QueryLines, ListWordsAsTypedAndStillSearchTheOthers)
{
    const PreparedQuery query = PrepareQuery(
        QStringLiteral("Шел Савельич \"старый князь\"~2 -кто-то писа* zzz*"), 1, *dictionary_);
    EXPECT_EQ(query.refusal, PreparedQuery::Refusal::None);
    EXPECT_EQ(query.foundWords, QStringList({ "шел", "старый", "князь", "писа*" }));
    EXPECT_EQ(query.notFoundWords, QStringList({ "савельич", "кто-то", "zzz*" }));
}

TEST_F(QueryLines, HighlightThePhraseWhereItStands)
{
    const WordLookup& lookup = *dictionary_;
    const auto texts = [&](const char* sentence, const char* line, bool exact) {
        QStringList words;
        for (const MatchedWord& word :
            MatchedWords(QString::fromUtf8(sentence), QString::fromUtf8(line), lookup, exact))
            words << QStringLiteral("%1@%2").arg(word.text).arg(word.span.position);
        return words.join(u' ');
    };
    EXPECT_EQ(texts("Старый князь и старый слуга, князь.", "\"старый князь\"", false),
        QStringLiteral("Старый@0 князь@7"));
    EXPECT_EQ(
        texts("Старый слуга и князь.", "\"старый князь\"~2", false), QStringLiteral("Старый@0 князь@15"));
    EXPECT_EQ(texts("Старый слуга и князь.", "\"старый князь\"", false), QString());
    EXPECT_EQ(texts("Савельич шёл, князь шел.", "савельич шел -дом", true),
        QStringLiteral("Савельич@0 шёл@9 шел@20"));
    EXPECT_EQ(texts("Он писал письма писателю.", "писа*", true), QStringLiteral("писал@3 писателю@16"));
    EXPECT_EQ(texts("Князь старого.", "старый -князь", false), QStringLiteral("старого@6"));
    // Printed text: a stress mark, soft hyphens and е with a combining
    // diaeresis are read as the splitter reads them, and marked as printed.
    for (const bool exact : { true, false }) {
        EXPECT_EQ(texts("Ста\u0301рый князь шел, кня\u00ADзь ше\u0308л.", "старый князь шёл", exact),
            QStringLiteral("Ста\u0301рый@0 князь@8 шел@14 кня\u00ADзь@19 ше\u0308л@26"))
            << exact;
    }
}

// In any-form mode the job reads the initial forms of a hit sentence's words
// from its rows where they are all stored, and looks the words up where some
// are not (a database of dictionary words only): either way it marks what the
// sentence alone, looked up word by word, gives.
TEST_F(QueryLines, TheJobHighlightsWhatTheSentenceAloneGives)
{
    const QString dictionaryOnly = Index(QStringLiteral("highlight-dictionary-only.db"), true);
    const char* const lines[] = { "старый князь", "\"старый князь\"~3", "шел", "стар*", "писа*",
        "князь -старый", "князь троекуров", "очень старый" };
    for (const QString& database : { *database_, dictionaryOnly }) {
        qsizetype fragments = 0;
        for (const char* line : lines) {
            const QString text = QString::fromUtf8(line);
            const Outcome outcome = Search(text, false, database);
            fragments += outcome.fragments.size();
            for (const SearchFragment& fragment : outcome.fragments) {
                QString hit;
                for (const FragmentSentence& sentence : fragment.sentences) {
                    if (sentence.id == fragment.hitSentenceId)
                        hit = sentence.text;
                }
                const QList<MatchedWord> alone = MatchedWords(hit, text, *dictionary_, false);
                EXPECT_FALSE(alone.isEmpty()) << line << " " << hit.toStdString();
                EXPECT_EQ(fragment.matches, alone) << line << " " << hit.toStdString();
            }
        }
        EXPECT_GE(fragments, 20) << database.toStdString();
    }
}

// A database that holds only dictionary words says so once, for the first line
// that needs a word outside the dictionary, and finds nothing for it.
TEST_F(QueryLines, DictionaryWordsOnlyDatabaseSaysSoOnce)
{
    const QString old = Index(QStringLiteral("dictionary-only.db"), true);
    EXPECT_EQ(QueryNumber(old, QStringLiteral("select count(*) from unknown_words")), 0);
    EXPECT_EQ(QueryNumber(old, QStringLiteral("select count(*) from words where form_id<0")), 0);

    struct Steps : SearchSteps {
        QStringList warnings;
        int hits = 0;
        void ReportFailure(const QString& message) override { warnings << message; }
        void Append(const QList<SearchFragment>& fragments) override { hits += int(fragments.size()); }
        void Finish(int32_t, int32_t) override { }
    } steps;
    SearchRequest request;
    request.databases = { old, *database_ };
    request.query_lines
        = { QStringLiteral("князь"), QStringLiteral("савельич"), QStringLiteral("троекуров") };
    request.options.limit = 100;
    SearchShared shared;
    WORDS_EXCLUDER excluder;
    DO_SEARCH job(request, shared, *dictionary_, excluder, steps);
    job.RunOnCallingThread();
    ASSERT_EQ(steps.warnings.size(), 1) << steps.warnings.join(u'\n').toStdString();
    EXPECT_TRUE(steps.warnings.front().contains(QStringLiteral("база построена без слов вне словаря")));
    EXPECT_TRUE(steps.warnings.front().contains(old));
    EXPECT_EQ(steps.hits, 6 + 6 + 1 + 1); // «князь» in each, the two names only in the new one
}

// A database that records the version of the dictionary it was built with
// holds in unknown_words only words that dictionary lacks, and the search asks
// unknown_words only for the spellings the dictionary lacks. «Ёлка» where the
// dictionary has only «елка» is such a word: it is still found, both ways.
TEST_F(QueryLines, SpellingsTheDictionaryLacksAreStillAskedFor)
{
    std::vector<FormRow> rows = Words();
    rows.push_back({ 800, "елка", 800 });
    WORDS_CHECKER unversioned;
    ASSERT_TRUE(BuildDictionary(unversioned, rows));
    WORDS_CHECKER versioned;
    ASSERT_TRUE(BuildDictionary(versioned, rows));
    versioned.dictionaryVersion = { QStringLiteral("test"), QStringLiteral("1"), QStringLiteral("1") };
    const QStringList sentences = { QStringLiteral("Ёлка в доме."), QStringLiteral("Елка и дом."),
        QStringLiteral("Савельич шёл в дом."), QStringLiteral("Князь ушёл.") };
    const QString recorded = Index(QStringLiteral("versioned.db"), false, sentences, &versioned);
    const QString plain = Index(QStringLiteral("unversioned.db"), false, sentences, &unversioned);
    ASSERT_EQ(QueryNumber(recorded, QStringLiteral("select count(*) from strofalin_meta where key='forms_source' and value='test'")), 1);
    const struct {
        const char* line;
        bool exact;
        QList<int32_t> hits;
    } cases[] = {
        { "елка", true, { 1, 2 } },
        { "ёлка", true, { 1, 2 } },
        { "елка", false, { 1, 2 } },
        { "шел", true, { 3 } },
        { "савельич шел", false, { 3 } },
        { "ушел", true, { 4 } },
        { "дом", false, { 2, 3 } }, // «доме» is not a form the dictionary has
    };
    for (const auto& c : cases) {
        const QString line = QString::fromUtf8(c.line);
        EXPECT_EQ(Search(line, c.exact, recorded, PrefixWay::AsTheJobChooses, 100, &versioned).hits, c.hits)
            << c.line << (c.exact ? " exact" : " any form");
        EXPECT_EQ(Search(line, c.exact, plain, PrefixWay::AsTheJobChooses, 100, &unversioned).hits, c.hits)
            << c.line << (c.exact ? " exact" : " any form") << ", unversioned";
    }
}

// Words outside the dictionary get negative ids of unknown_words, the same for
// the same word, used as form id and initial-form id alike.
TEST_F(QueryLines, UnknownWordsKeepOneNegativeIdEach)
{
    const QStringList rows = QueryRows(*database_,
        QStringLiteral("select count(*), count(distinct form_id), min(form_id<0 and form_id=initform_id) "
                       "from words where form_id in (select id from unknown_words)"));
    ASSERT_EQ(rows.size(), 1);
    const QStringList fields = rows.front().split(u'|');
    EXPECT_GT(fields[0].toInt(), fields[1].toInt()); // «очень» twice, one id
    EXPECT_EQ(fields[2], QStringLiteral("1"));
    EXPECT_EQ(QueryNumber(*database_, QStringLiteral("select count(*) from unknown_words where id>=0")), 0);
    EXPECT_EQ(QueryNumber(*database_,
                  QStringLiteral("select count(*) from (select word from unknown_words group by word "
                                 "having count(*)>1)")),
        0);
    // Every word of a sentence is stored: ids run on without a gap.
    EXPECT_EQ(QueryNumber(*database_, QStringLiteral("select count(*) from words where sequence_id=5")), 8);
}

} // namespace
