// The concordance view's rows: the hit sentence cut around its matched words,
// and the orders of its columns.
#include "SearchFixtures.h"
#include "search/ConcordanceRows.h"
#include "search/MatchedWords.h"

#include <gtest/gtest.h>

namespace {

const WORDS_CHECKER& Dictionary()
{
    return FixtureDictionary();
}

// A fragment of the hit sentence between two others, its matched words as
// the search marks them for the query line (any form).
SearchFragment Fragment(
    const QString& sentence, const QString& query, const QString& title = QStringLiteral("Т"))
{
    SearchFragment fragment;
    fragment.queryLine = query;
    fragment.hitSentenceId = 7;
    fragment.book = { 1, title, QStringLiteral("/книги/т.txt") };
    fragment.sentences = { { 6, QStringLiteral("До.") }, { 7, sentence }, { 8, QStringLiteral("После.") } };
    fragment.matches = MatchedWords(sentence, query, Dictionary(), false);
    return fragment;
}

ConcordanceRow Row(const QString& left, const QString& hit, const QString& right, const QString& book = {})
{
    return { 0, left, hit, right, book };
}

TEST(ConcordanceRow, CutsTheHitSentenceAroundItsMatchedWords)
{
    const struct {
        const char* sentence;
        const char* query;
        const char* left;
        const char* hit;
        const char* right;
    } cases[] = {
        { "-- Вот и кот, -- сказал он.", "кот", "-- Вот и ", "кот", ", -- сказал он." },
        // From the first matched word to the end of the last, whatever stands between.
        { "Кот видел пса у дома!", "дом кот", "", "Кот видел пса у дома", "!" },
        { "Лес, и коту лес.", "кот", "Лес, и ", "коту", " лес." },
        { "У дома.", "дом", "У ", "дома", "." },
        // Nothing marked: the whole sentence reads on from the hit column.
        { "Лес шумит.", "кот", "", "", "Лес шумит." },
    };
    for (const auto& c : cases) {
        const QString sentence = QString::fromUtf8(c.sentence);
        const ConcordanceRow row = MakeConcordanceRow(Fragment(sentence, QString::fromUtf8(c.query)), 5);
        EXPECT_EQ(row.left, QString::fromUtf8(c.left)) << c.sentence;
        EXPECT_EQ(row.hit, QString::fromUtf8(c.hit)) << c.sentence;
        EXPECT_EQ(row.right, QString::fromUtf8(c.right)) << c.sentence;
        EXPECT_EQ(row.left + row.hit + row.right, sentence) << "the parts give the sentence back";
        EXPECT_EQ(row.fragmentIndex, 5);
        EXPECT_EQ(row.book, QStringLiteral("Т"));
    }

    // Spans that do not fit the sentence are not trusted.
    SearchFragment stale = Fragment(QStringLiteral("Кот."), QStringLiteral("кот"));
    stale.matches = { { { 2, 10 }, QStringLiteral("кот") } };
    EXPECT_EQ(MakeConcordanceRow(stale, 0), Row({}, {}, QStringLiteral("Кот."), QStringLiteral("Т")));

    // The hit sentence's row is missing; an untitled book goes by its file name; no book, no name.
    SearchFragment missing = Fragment(QStringLiteral("Кот."), QStringLiteral("кот"), QString());
    missing.hitSentenceId = 50;
    missing.matches.clear();
    EXPECT_EQ(MakeConcordanceRow(missing, 0), Row({}, {}, {}, QStringLiteral("/книги/т.txt")));
    missing.book = BookInfo();
    EXPECT_EQ(MakeConcordanceRow(missing, 0).book, QString());

    const QList<ConcordanceRow> rows
        = MakeConcordanceRows({ Fragment(QStringLiteral("Кот."), QStringLiteral("кот")), missing }, 3);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].fragmentIndex, 3);
    EXPECT_EQ(rows[1].fragmentIndex, 4);
}

TEST(ConcordanceRow, SortsByTheWordsOutwardFromTheHit)
{
    const ConcordanceRow row = Row(QStringLiteral("«Ну, -- сказал кто-то,"), QStringLiteral("кот"),
        QStringLiteral(" -- ушёл (в лес)…"), QStringLiteral("Война и мир. Том 2"));
    EXPECT_EQ(ConcordanceSortWords(row, ConcordanceColumn::Left), QStringList({ "кто-то", "сказал", "Ну" }));
    EXPECT_EQ(ConcordanceSortWords(row, ConcordanceColumn::Hit), QStringList({ "кот" }));
    EXPECT_EQ(ConcordanceSortWords(row, ConcordanceColumn::Right), QStringList({ "ушёл", "в", "лес" }));
    EXPECT_EQ(
        ConcordanceSortWords(row, ConcordanceColumn::Book), QStringList({ "Война", "и", "мир", "Том", "2" }));
}

QStringList Rights(const QList<ConcordanceRow>& rows, const QList<int>& order)
{
    QStringList rights;
    for (const int index : order)
        rights.append(rows.at(index).right);
    return rights;
}

TEST(ConcordanceOrder, RussianCollationWordByWordAndTiesKeepSearchOrder)
{
    // Code-point order would put every capital and "ё" wrong.
    const QList<ConcordanceRow> rows
        = { Row({}, {}, QStringLiteral(" ель")), Row({}, {}, QStringLiteral(" Ёж.")),
              Row({}, {}, QStringLiteral(" дом")), Row({}, {}, QStringLiteral(", -- Еж")),
              Row({}, {}, QStringLiteral(" сказал он")), Row({}, {}, QStringLiteral(" сказал: да")),
              Row({}, {}, QStringLiteral(" сказала")), Row({}, {}, QStringLiteral(" Сказал он!")),
              Row({}, {}, QStringLiteral(" яма")), Row({}, {}, QStringLiteral(" Ад")) };
    EXPECT_EQ(Rights(rows, ConcordanceOrder(rows, ConcordanceColumn::Right, false)),
        QStringList({ " Ад", " дом", ", -- Еж", " Ёж.", " ель", " сказал: да", " сказал он", " Сказал он!",
            " сказала", " яма" }));
    // Turned round, equal keys still keep the order they came in.
    EXPECT_EQ(Rights(rows, ConcordanceOrder(rows, ConcordanceColumn::Right, true)),
        QStringList({ " яма", " сказала", " сказал он", " Сказал он!", " сказал: да", " ель", " Ёж.",
            ", -- Еж", " дом", " Ад" }));

    // The left context sorts by its last word, then the one before it.
    const QList<ConcordanceRow> lefts = { Row(QStringLiteral("Тогда он "), {}, QStringLiteral("1")),
        Row(QStringLiteral("А вот "), {}, QStringLiteral("2")),
        Row(QStringLiteral("-- Да, он "), {}, QStringLiteral("3")), Row({}, {}, QStringLiteral("4")) };
    EXPECT_EQ(Rights(lefts, ConcordanceOrder(lefts, ConcordanceColumn::Left, false)),
        QStringList({ "4", "2", "3", "1" }));

    const QList<ConcordanceRow> books
        = { Row({}, QStringLiteral("Сказал"), QStringLiteral("1"), QStringLiteral("Том 10")),
              Row({}, QStringLiteral("сказал"), QStringLiteral("2"), QStringLiteral("том 2")),
              Row({}, QStringLiteral("говорил"), QStringLiteral("3"), QStringLiteral("Анна")) };
    EXPECT_EQ(Rights(books, ConcordanceOrder(books, ConcordanceColumn::Book, false)),
        QStringList({ "3", "2", "1" }));
    EXPECT_EQ(Rights(books, ConcordanceOrder(books, ConcordanceColumn::Hit, false)),
        QStringList({ "3", "1", "2" }));

    // The export writes the rows in the order given.
    const ExportTable table = ConcordanceTable(books, { 2, 0 });
    EXPECT_EQ(table.columns, QStringList({ "Левый контекст", "Найдено", "Правый контекст", "Книга" }));
    EXPECT_EQ(
        table.rows, QList<QStringList>({ { "", "говорил", "3", "Анна" }, { "", "Сказал", "1", "Том 10" } }));
}

} // namespace
