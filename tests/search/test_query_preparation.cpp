/*
 * Pins down how raw query text becomes a prepared query: when it is refused, how it is cut into
 * lines, and which words are listed as found or not found. The tests share one dictionary filled
 * from the fixtures, and each also gets an empty one that was never marked ready. Line splitting
 * runs from a table and needs no dictionary contents.
 */
#include "SearchFixtures.h"
#include "search/QueryPreparation.h"

#include <gtest/gtest.h>

namespace {

const QString kNoDatabases
    = QStringLiteral("Сначала выберите одну или несколько баз данных с проиндексированным текстом!");
const QString kWait = QStringLiteral("Подождите несколько секунд, пока загрузятся все словоформы");

class QueryPreparationTest : public ::testing::Test {
protected:
    // GoogleTest calls this once before the first test of the suite, so a test that changed the
    // shared dictionary would affect the ones after it.
    static void SetUpTestSuite() { FillFixtureDictionary(ready_); }
    static inline WORDS_CHECKER ready_;
    WORDS_CHECKER notReady_;
};

TEST_F(QueryPreparationTest, RefusesWithoutDatabasesBeforeAskingForTheDictionary)
{
    // Both conditions fail here, zero databases and an unready dictionary, so the refusal shows
    // which one is checked first.
    const PreparedQuery none = PrepareQuery(QStringLiteral("кот"), 0, notReady_, nullptr);
    EXPECT_EQ(none.refusal, PreparedQuery::Refusal::NoDatabases);
    EXPECT_EQ(none.refusalMessage, kNoDatabases);
    EXPECT_TRUE(none.query_lines.isEmpty());

    const PreparedQuery waiting = PrepareQuery(QStringLiteral("кот"), 2, notReady_, nullptr);
    EXPECT_EQ(waiting.refusal, PreparedQuery::Refusal::DictionaryNotReady);
    EXPECT_EQ(waiting.refusalMessage, kWait);
    EXPECT_TRUE(waiting.foundWords.isEmpty());

    const PreparedQuery accepted = PrepareQuery(QStringLiteral("кот"), 1, ready_, nullptr);
    EXPECT_EQ(accepted.refusal, PreparedQuery::Refusal::None);
    EXPECT_TRUE(accepted.refusalMessage.isEmpty());
}

struct LinesCase {
    const char* name;
    const char16_t* text;
    QStringList lines;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LinesCase.
void PrintTo(const LinesCase& c, std::ostream* os)
{
    *os << c.name;
}

class QueryLines : public ::testing::TestWithParam<LinesCase> { };

TEST_P(QueryLines, SplitsAtLineBreaks)
{
    WORDS_CHECKER dictionary;
    dictionary.SetReady(); // an empty dictionary is enough to split lines
    EXPECT_EQ(PrepareQuery(QString::fromUtf16(GetParam().text), 1, dictionary, nullptr).query_lines,
        GetParam().lines);
}

// A break ends a line rather than separating two: "кот\r\nдом\r\n" gives two lines, a lone "\n"
// gives one empty line, and empty text gives none.
INSTANTIATE_TEST_SUITE_P(Cases, QueryLines,
    ::testing::Values(LinesCase { "empty", u"", {} }, LinesCase { "one", u"кот дом", { "кот дом" } },
        LinesCase { "lf", u"кот\nдом", { "кот", "дом" } },
        LinesCase { "crlf", u"кот\r\nдом\r\n", { "кот", "дом" } },
        LinesCase { "lone_cr", u"кот\rдом", { "кот", "дом" } },
        LinesCase { "inner_empty_line", u"кот\n\nдом", { "кот", "", "дом" } },
        LinesCase { "only_a_break", u"\n", { "" } },
        LinesCase { "trailing_empty_line", u"кот\n\n", { "кот", "" } }),
    [](const ::testing::TestParamInfo<LinesCase>& info) { return std::string(info.param.name); });

TEST_F(QueryPreparationTest, ListsEveryWordOccurrenceAsFoundOrNotFound)
{
    const PreparedQuery query = PrepareQuery(QStringLiteral("Кот КОТ кот, стоял!\n...\nПёС лесу "
                                                            "очень-очень-очень-длинно\nДома ёж"),
        1, ready_, nullptr);
    // Repeats are kept, in text order and lower case. The 24-character hyphenated word appears in
    // neither list.
    EXPECT_EQ(query.foundWords, (QStringList { "кот", "кот", "кот", "пёс", "дома" }));
    EXPECT_EQ(query.notFoundWords, (QStringList { "стоял", "лесу", "ёж" }));
    EXPECT_EQ(query.query_lines.size(), 4);
    EXPECT_EQ(query.query_lines.at(0), QStringLiteral("Кот КОТ кот, стоял!"));
}

TEST(SplitIntoWordsText, JoinsAllWordsWithSingleSpaces)
{
    EXPECT_EQ(SplitIntoWordsText(QStringLiteral("Кот,  спал!\r\n«Дом» — лес.\n")),
        QStringLiteral("Кот спал Дом лес"));
    // The 25-character word survives here, unlike the long word in the test above.
    EXPECT_EQ(SplitIntoWordsText(QStringLiteral("очень-очень-очень-длинное слово")),
        QStringLiteral("очень-очень-очень-длинное слово"));
    EXPECT_EQ(SplitIntoWordsText(QString()), QString());
    EXPECT_EQ(SplitIntoWordsText(QStringLiteral(" ,.!\n")), QString());
}

} // namespace
