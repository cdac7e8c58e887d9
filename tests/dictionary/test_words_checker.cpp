#include "common/TestDictionary.h"
#include "dictionary/WORDS_CHECKER.h"
#include "dictionary/WordLookup.h"

#include <gtest/gtest.h>

#include <set>

namespace {

constexpr int32_t kUntouched = -7;

struct FindCase {
    const char16_t* key;
    bool found;
    int32_t id; // expected when found
};

// Ascending ordinal order: а (0430) < е (0435) < с (0441) < я (044F) < ё (0451).
const std::vector<FormRow> kSmallDictionary = {
    { 1, u"а", 1 },
    { 2, u"ель", 2 },
    { 10, u"стол", 10 },
    { 11, u"стола", 10 },
    { 12, u"столб", 12 },
    { 20, u"ёж", 20 },
};

const FindCase kFindCases[] = {
    { u"а", true, 1 }, // first entry, found by the first end probe
    { u"ёж", true, 20 }, // last entry, found by the second end probe
    { u"ель", true, 2 },
    { u"стол", true, 10 },
    { u"стола", true, 11 },
    { u"столб", true, 12 },
    { u"", false, 0 }, // smaller than the first word
    { u"ёжик", false, 0 }, // greater than the last word
    { u"сто", false, 0 }, // a prefix of stored words
    { u"столы", false, 0 }, // between two entries
    { u"я", false, 0 }, // я sorts before ё
    { u"ё", false, 0 }, // a prefix of the last word
    { u"Стол", false, 0 }, // case differs
    { u"СТОЛ", false, 0 },
    { u"еж", false, 0 }, // е is not ё
    { u"ёль", false, 0 }, // ё is not е
    { u"стол ", false, 0 },
};

class FindTest : public testing::TestWithParam<FindCase> { };

TEST_P(FindTest, FindsExactlyTheStoredWords)
{
    WORDS_CHECKER dictionary;
    FillDictionary(dictionary, kSmallDictionary);
    const FindCase& c = GetParam();
    int32_t id = kUntouched;
    int32_t initformId = kUntouched;
    ASSERT_EQ(dictionary.Find(QStringView(c.key), id, initformId), c.found)
        << QString::fromUtf16(c.key).toStdString();
    if (c.found) {
        EXPECT_EQ(id, c.id);
        const auto row = std::find_if(
            kSmallDictionary.begin(), kSmallDictionary.end(), [&](const FormRow& r) { return r.id == c.id; });
        EXPECT_EQ(initformId, row->initformId);
    } else {
        EXPECT_EQ(id, kUntouched);
        EXPECT_EQ(initformId, kUntouched);
    }
}

INSTANTIATE_TEST_SUITE_P(SmallDictionary, FindTest, testing::ValuesIn(kFindCases));

TEST(WordsCheckerFind, EmptyDictionaryFindsNothing)
{
    WORDS_CHECKER dictionary;
    int32_t id = kUntouched;
    int32_t initformId = kUntouched;
    EXPECT_FALSE(dictionary.Find(u"", id, initformId));
    dictionary.Allocate(0, 0);
    EXPECT_FALSE(dictionary.Find(u"а", id, initformId));
    EXPECT_EQ(id, kUntouched);
}

TEST(WordsCheckerFind, SingleEntryMatchesOnlyItsWord)
{
    WORDS_CHECKER dictionary;
    FillDictionary(dictionary, { { 4, u"дом", 3 } });
    int32_t id = 0;
    int32_t initformId = 0;
    EXPECT_TRUE(dictionary.Find(u"дом", id, initformId));
    EXPECT_EQ(id, 4);
    EXPECT_EQ(initformId, 3);
    for (const char16_t* other : { u"", u"до", u"дома", u"а", u"я" })
        EXPECT_FALSE(dictionary.Find(QStringView(other), id, initformId));
}

TEST(WordsCheckerFind, EmptyKeyMatchesOnlyAnEmptyEntry)
{
    WORDS_CHECKER dictionary;
    FillDictionary(dictionary, { { 1, u"", 1 }, { 2, u"а", 2 }, { 3, u"б", 3 } });
    int32_t id = 0;
    int32_t initformId = 0;
    ASSERT_TRUE(dictionary.Find(u"", id, initformId));
    EXPECT_EQ(id, 1);
    ASSERT_TRUE(dictionary.Find(u"б", id, initformId));
    EXPECT_EQ(id, 3);
}

// A word held by several entries: the first entry when the key equals the
// first word, else the last entry when it equals the last word, else the
// first midpoint probed.
TEST(WordsCheckerFind, TieBreakFollowsTheProbeOrder)
{
    struct TieCase {
        std::vector<FormRow> rows;
        const char16_t* key;
        int32_t id;
    };
    const TieCase cases[] = {
        { { { 1, u"а", 1 }, { 2, u"а", 1 }, { 3, u"б", 3 }, { 4, u"в", 4 }, { 5, u"в", 4 } }, u"а", 1 },
        { { { 1, u"а", 1 }, { 2, u"а", 1 }, { 3, u"б", 3 }, { 4, u"в", 4 }, { 5, u"в", 4 } }, u"в", 5 },
        { { { 1, u"а", 1 }, { 2, u"б", 2 }, { 3, u"б", 2 }, { 4, u"б", 2 }, { 5, u"в", 5 } }, u"б", 3 },
        // last = 5: the midpoint 2 is smaller, then the midpoint 3 holds the key
        { { { 1, u"а", 1 }, { 2, u"б", 2 }, { 3, u"б", 2 }, { 4, u"в", 4 }, { 5, u"в", 4 }, { 6, u"г", 6 } },
            u"в", 4 },
    };
    for (const TieCase& c : cases) {
        WORDS_CHECKER dictionary;
        FillDictionary(dictionary, c.rows);
        int32_t id = 0;
        int32_t initformId = 0;
        ASSERT_TRUE(dictionary.Find(QStringView(c.key), id, initformId));
        EXPECT_EQ(id, c.id) << QString::fromUtf16(c.key).toStdString();
    }
}

TEST(WordsCheckerFind, KeysLongerThan99UnitsAreNotFound)
{
    const QString word99(99, u'я');
    const QString word100(100, u'я');
    WORDS_CHECKER dictionary;
    FillDictionary(dictionary, { { 1, u"а", 1 }, { 2, word99, 2 }, { 3, word100, 3 }, { 4, u"ё", 4 } });
    int32_t id = 0;
    int32_t initformId = 0;
    EXPECT_TRUE(dictionary.Find(word99, id, initformId));
    EXPECT_EQ(id, 2);
    id = kUntouched;
    EXPECT_FALSE(dictionary.Find(word100, id, initformId));
    EXPECT_FALSE(dictionary.Find(QString(5000, u'я'), id, initformId));
    EXPECT_EQ(id, kUntouched);
}

TEST(WordsCheckerAdd, LaysWordsOutBackToBackWithTerminators)
{
    WORDS_CHECKER dictionary;
    FillDictionary(dictionary, { { 7, u"", 7 }, { 8, u"ab", 7 }, { 9, u"ё", 9 } });
    ASSERT_EQ(dictionary.count, 3);
    EXPECT_EQ(dictionary.used, 1 + 3 + 2);
    EXPECT_EQ(dictionary.offsets[0], 0);
    EXPECT_EQ(dictionary.offsets[1], 1);
    EXPECT_EQ(dictionary.offsets[2], 4);
    EXPECT_EQ(std::u16string(dictionary.text.get(), 6), std::u16string(u"\0ab\0ё\0", 6));
    EXPECT_EQ(dictionary.WordAt(1), QStringView(u"ab"));
    EXPECT_EQ(dictionary.WordAt(2), QStringView(u"ё"));
}

TEST(WordsCheckerAdd, NeverWritesBeyondWhatAllocateGave)
{
    WORDS_CHECKER dictionary;
    dictionary.Allocate(2, 7);
    EXPECT_TRUE(dictionary.Add(1, u"абв", 1)); // 4 units
    EXPECT_FALSE(dictionary.Add(2, u"где", 2)) << "needs 4 units, 3 are left";
    EXPECT_EQ(dictionary.count, 1);
    EXPECT_EQ(dictionary.used, 4);
    EXPECT_TRUE(dictionary.Add(2, u"де", 2)); // exactly fills the text
    EXPECT_FALSE(dictionary.Add(3, u"", 3)) << "no entry left";
    EXPECT_EQ(dictionary.count, 2);
    EXPECT_EQ(dictionary.used, 7);
    int32_t id = 0;
    int32_t initformId = 0;
    EXPECT_TRUE(dictionary.Find(u"де", id, initformId));
    EXPECT_EQ(id, 2);
}

TEST(WordsCheckerAllocate, StartsEmptyAgainAndKeepsReady)
{
    WORDS_CHECKER dictionary;
    EXPECT_FALSE(dictionary.IsReady());
    FillDictionary(dictionary, { { 1, u"а", 1 } });
    dictionary.SetReady();
    dictionary.Allocate(4, 10);
    EXPECT_EQ(dictionary.capacity, 4);
    EXPECT_EQ(dictionary.count, 0);
    EXPECT_EQ(dictionary.used, 0);
    EXPECT_TRUE(dictionary.IsReady());
    int32_t id = 0;
    int32_t initformId = 0;
    EXPECT_FALSE(dictionary.Find(u"а", id, initformId));
}

// The words that begin with a prefix are one run of the sorted words, found
// by halving at both ends: at the first and last word, in the middle, a whole
// word as prefix, and none.
TEST(CheckerLookupPrefix, VisitsTheRunOfWordsThatBeginSo)
{
    WORDS_CHECKER dictionary;
    ASSERT_TRUE(BuildDictionary(dictionary, kSmallDictionary));
    const WordLookup& lookup = dictionary;
    const struct {
        const char16_t* prefix;
        std::vector<int32_t> ids;
    } cases[] = {
        { u"а", { 1 } },
        { u"сто", { 10, 11, 12 } },
        { u"стол", { 10, 11, 12 } },
        { u"стола", { 11 } },
        { u"ё", { 20 } },
        { u"ёжик", {} },
        { u"б", {} },
        { u"я", {} },
    };
    for (const auto& c : cases) {
        std::vector<int32_t> ids;
        lookup.VisitPrefix(QStringView(c.prefix), [&](int32_t id, int32_t) {
            ids.push_back(id);
            return true;
        });
        EXPECT_EQ(ids, c.ids) << QString::fromUtf16(c.prefix).toStdString();
    }
    std::vector<int32_t> first;
    lookup.VisitPrefix(u"сто", [&](int32_t id, int32_t) {
        first.push_back(id);
        return first.size() < 2; // a visitor that stops
    });
    EXPECT_EQ(first, std::vector<int32_t>({ 10, 11 }));

    // The bits of a prefix's ids hold what VisitPrefix gives, read straight
    // from the arrays as through the interface's own walk, for several prefixes at once.
    const QList<QStringList> prefixes
        = { { "сто" }, { "стола", "а" }, { "ё" }, { "б" }, { "ст", "сто" }, {} };
    for (const QStringList& list : prefixes) {
        for (const bool initforms : { false, true }) {
            std::vector<int32_t> visited;
            for (const QString& prefix : list)
                lookup.VisitPrefix(prefix, [&](int32_t id, int32_t initformId) {
                    visited.push_back(initforms ? initformId : id);
                    return true;
                });
            std::sort(visited.begin(), visited.end());
            visited.erase(std::unique(visited.begin(), visited.end()), visited.end());
            IdBits direct;
            lookup.MarkPrefixIds(list, initforms, direct);
            IdBits walked;
            lookup.WordLookup::MarkPrefixIds(list, initforms, walked);
            for (const IdBits* bits : { &direct, &walked }) {
                std::vector<int32_t> marked;
                for (int32_t id = -5; id < 100; ++id) {
                    if (bits->Has(id))
                        marked.push_back(id);
                }
                EXPECT_EQ(marked, visited) << list.join(u',').toStdString() << (initforms ? " (initial forms)" : "");
                EXPECT_EQ(bits->count, visited.size());
            }
        }
    }
}

// A prefix's candidates marked from runs of a column: every id of the runs
// once, whether marked a byte at a time (dense) or in place (sparse), with
// the least and greatest anywhere in a run, not only in its four-id lanes.
TEST(IdBitsSetRuns, SetsEveryIdOfTheRunsOnce)
{
    struct Case {
        const char* name;
        std::vector<int32_t> column;
        std::vector<std::pair<int32_t, int32_t>> runs;
    };
    std::vector<int32_t> dense;
    for (int32_t i = 0; i < 203; ++i)
        dense.push_back(1000 + (i * 37) % 203); // every id of 1000..1202, shuffled
    const std::vector<Case> cases = {
        { "no runs", { 1, 2, 3 }, {} },
        { "empty runs", { 1, 2, 3 }, { { 1, 1 }, { 3, 3 } } },
        { "dense and shuffled across words", dense, { { 0, 203 } } },
        { "an id twice", { 70, 71, 70, 72, 71 }, { { 0, 5 } } },
        { "greatest first, least within the lanes", { 90, 50, 60, 10, 80, 55, 65, 70 }, { { 0, 8 } } },
        { "least and greatest after the lanes", { 50, 60, 70, 80, 55, 65, 75, 85, 10, 90 }, { { 0, 10 } } },
        { "sparse, set in place", { 0, 100000, 5000, 64, 63 }, { { 0, 5 } } },
        { "negative ids", { -5, -70, 3, -1, -64, -65 }, { { 0, 6 } } },
        { "two runs, entries between them left out", { 10, 11, 500, 501, 12, 13, 14 }, { { 0, 2 }, { 4, 7 } } },
    };
    for (const Case& c : cases) {
        std::set<int32_t> expected;
        for (const auto& [begin, end] : c.runs) {
            for (int32_t i = begin; i < end; ++i)
                expected.insert(c.column[size_t(i)]);
        }
        IdBits bits;
        bits.SetRuns(c.column.data(), c.runs);
        EXPECT_EQ(bits.count, expected.size()) << c.name;
        if (expected.empty()) {
            EXPECT_LT(bits.high, bits.low) << c.name;
            continue;
        }
        EXPECT_EQ(bits.low, *expected.begin()) << c.name;
        EXPECT_EQ(bits.high, *expected.rbegin()) << c.name;
        std::set<int32_t> marked;
        for (int64_t id = int64_t(bits.low) - 70; id <= int64_t(bits.high) + 70; ++id) {
            if (bits.Has(int32_t(id)))
                marked.insert(int32_t(id));
        }
        EXPECT_EQ(marked, expected) << c.name;
    }
}

// The ranges a search asks the database for: groups of set ids split where
// more than `gap` ids lie between two of them, whatever words of the bits
// they fall in.
TEST(IdBitsClusters, SplitsOnlyWhereTheGapIsWiderThanAsked)
{
    struct Case {
        const char* name;
        int32_t from, to;
        std::vector<int32_t> set;
        int64_t gap;
        std::vector<std::pair<int32_t, int32_t>> clusters;
    };
    const std::vector<Case> cases = {
        { "nothing set", 0, 500, {}, 10, {} },
        { "one id", 0, 500, { 70 }, 10, { { 70, 70 } } },
        { "a gap of exactly the limit stays together", 0, 500, { 5, 15 }, 10, { { 5, 15 } } },
        { "one id more splits", 0, 500, { 5, 16 }, 10, { { 5, 5 }, { 16, 16 } } },
        { "ids at both ends of a word and in the next", 0, 500, { 0, 63, 64, 127 }, 1, { { 0, 0 }, { 63, 64 }, { 127, 127 } } },
        { "far apart across many empty words", 0, 100000, { 3, 4, 9, 99000, 99999 }, 4096, { { 3, 9 }, { 99000, 99999 } } },
        { "negative ids", -300, 300, { -300, -250, 250, 300 }, 100, { { -300, -250 }, { 250, 300 } } },
    };
    for (const Case& c : cases) {
        IdBits bits;
        bits.Span(c.from, c.to);
        for (const int32_t id : c.set)
            bits.Set(id);
        EXPECT_EQ(bits.Clusters(c.gap), c.clusters) << c.name;
    }
    IdBits wide;
    wide.Span(0, int32_t(IdBits::kMaxSpan + 1));
    EXPECT_TRUE(wide.Clusters(10).empty()) << "too wide to hold bits";
}

std::set<QString> Listed(
    const WordLookup& lookup, const std::vector<int32_t>& initforms, bool* listed = nullptr)
{
    std::vector<QStringView> spellings;
    const bool ok = lookup.SpellingsOf(initforms, spellings);
    if (listed)
        *listed = ok;
    std::set<QString> texts;
    for (const QStringView spelling : spellings)
        texts.insert(spelling.toString());
    return texts;
}


// The spellings of a word's initial forms are those whose look-up gives one
// of them: a lexeme's forms whatever letter they begin with, and a spelling
// two lexemes share only for the one the look-up finds, as every spelling
// looked up in turn tells.
TEST(CheckerSpellingsOf, ListsWhatLookingEachSpellingUpGives)
{
    const std::vector<FormRow> rows = {
        { 10, "стать", 10 },
        { 11, "стали", 10 },
        { 12, "стал", 10 }, //
        { 20, "сталь", 20 },
        { 21, "стали", 20 },
        { 22, "сталью", 20 }, //
        { 31, "идти", 31 },
        { 30, "шёл", 31 },
        { 32, "шел", 31 }, //
        { 40, "я", 40 },
        { 41, "меня", 40 },
        { 50, "мел", 50 },
        { 60, "мёл", 61 },
        { 61, "мести", 61 },
    };
    WORDS_CHECKER dictionary;
    ASSERT_TRUE(BuildDictionary(dictionary, rows));
    const std::vector<std::vector<int32_t>> asked
        = { { 10 }, { 20 }, { 10, 20 }, { 31 }, { 40 }, { 50, 61 }, { 99 }, {} };
    for (const std::vector<int32_t>& initforms : asked) {
        std::set<QString> expected;
        for (const FormRow& row : rows) {
            int32_t id = 0;
            int32_t initform = 0;
            if (dictionary.Find(row.word, id, initform)
                && std::binary_search(initforms.begin(), initforms.end(), initform))
                expected.insert(row.word);
        }
        bool listed = false;
        EXPECT_EQ(Listed(dictionary, initforms, &listed), expected) << initforms.size();
        EXPECT_TRUE(listed);
    }
    EXPECT_EQ(Listed(dictionary, { 31 }), std::set<QString>({ "идти", "шёл", "шел" }));
    EXPECT_EQ(Listed(dictionary, { 40 }), std::set<QString>({ "я", "меня" }));
    // «стали» is one lexeme's, never both.
    EXPECT_NE(Listed(dictionary, { 10 }).count("стали"), Listed(dictionary, { 20 }).count("стали"));
    EXPECT_EQ(Listed(dictionary, { 10, 20 }).count("стали"), 1u);

    // Without a way to list them cheaply nothing is listed: a dictionary with
    // negative initial forms, one not yet loaded, and the interface's default.
    WORDS_CHECKER negative;
    ASSERT_TRUE(BuildDictionary(negative, { { 1, "кот", -1 }, { 2, "кота", -1 } }));
    WORDS_CHECKER empty;
    bool listed = true;
    EXPECT_TRUE(Listed(negative, { -1 }, &listed).empty());
    EXPECT_FALSE(listed);
    EXPECT_TRUE(Listed(empty, { 1 }, &listed).empty());
    EXPECT_FALSE(listed);
    std::vector<QStringView> spellings;
    EXPECT_FALSE(dictionary.WordLookup::SpellingsOf({ 10 }, spellings));
    EXPECT_TRUE(spellings.empty());
}

} // namespace
