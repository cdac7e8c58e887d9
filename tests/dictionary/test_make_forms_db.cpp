// The converter on a small hand-made package: of the rows that share a written
// form it keeps the likeliest word's, under the id the full enumeration gave
// it, and lemmas whose initial form went to another word lead to that word.
#include "common/TestDictionary.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

void AppendU32(QByteArray& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

void AppendU16(QByteArray& out, uint16_t value)
{
    out.append(char(value & 0xFF));
    out.append(char(value >> 8));
}

// A DAWG file as the package lays it out (double array, then the guide), made
// from a plain trie: every node with children or a value gets a block of 256
// units of its own, so a child with label c sits at block + c and the value at
// block + 0.
class DawgWriter {
public:
    void Add(const std::string& key, uint32_t value) { keys_[key] = value; }

    QByteArray Bytes() const
    {
        std::vector<uint32_t> units(256, 0);
        std::vector<uint8_t> child(256, 0);
        std::vector<uint8_t> sibling(256, 0);
        Place(0, keys_.begin(), keys_.end(), 0, units, child, sibling);
        QByteArray out;
        AppendU32(out, uint32_t(units.size()));
        for (const uint32_t unit : units)
            AppendU32(out, unit);
        AppendU32(out, uint32_t(units.size()));
        for (size_t i = 0; i < units.size(); ++i) {
            out.append(char(child[i]));
            out.append(char(sibling[i]));
        }
        return out;
    }

private:
    using Iterator = std::map<std::string, uint32_t>::const_iterator;

    // The keys in [begin, end) share their first depth bytes and lead to the
    // unit at index.
    static void Place(uint32_t index, Iterator begin, Iterator end, size_t depth,
        std::vector<uint32_t>& units, std::vector<uint8_t>& child, std::vector<uint8_t>& sibling)
    {
        const uint32_t block = uint32_t(units.size());
        units.resize(units.size() + 256, 0);
        child.resize(units.size(), 0);
        sibling.resize(units.size(), 0);
        units[index] |= (index ^ block) << 10;
        if (begin->first.size() == depth) {
            units[index] |= 1u << 8;
            units[block] = begin->second | 0x80000000u;
            ++begin;
        }
        uint8_t previous = 0;
        while (begin != end) {
            const uint8_t c = uint8_t(begin->first[depth]);
            Iterator last = begin;
            while (last != end && uint8_t(last->first[depth]) == c)
                ++last;
            units[block + c] = c;
            if (previous)
                sibling[block + previous] = c;
            else
                child[index] = c;
            previous = c;
            Place(block + c, begin, last, depth + 1, units, child, sibling);
            begin = last;
        }
    }

    std::map<std::string, uint32_t> keys_;
};

std::string Windows1251(const QString& text)
{
    QStringEncoder encoder("windows-1251");
    const QByteArray bytes = encoder.encode(text);
    return bytes.toStdString();
}

// The word-form key: the word, 0x01, then the paradigm and form index in four
// bytes none of which is zero.
std::string WordKey(const QString& word, int paradigm, int formIndex)
{
    std::string key = Windows1251(word) + '\x01';
    key += char((paradigm >> 6) ^ 1);
    key += char(((paradigm & 63) << 1) | 1);
    key += char((formIndex >> 6) ^ 1);
    key += char(((formIndex & 63) << 1) | 1);
    return key;
}

struct Paradigm {
    std::vector<uint16_t> suffixes;
    std::vector<uint16_t> tags;
};

const QStringList kTags = {
    "NOUN,inan,masc sing,nomn", // 0
    "NOUN,inan,masc sing,gent",
    "NOUN,inan,masc sing,ablt",
    "NOUN,inan,neut sing,nomn",
    "NOUN,inan,neut sing,gent",
    "NOUN,inan,neut sing,ablt", // 5
    "ADVB",
    "ADJF,Apro masc,sing,nomn",
    "ADJF,Apro plur,nomn",
    "ADJF,Apro neut,sing,nomn",
    "NOUN,inan,masc,Sgtm sing,datv", // 10
    "NOUN,inan,masc,Sgtm sing,nomn",
};

const QStringList kSuffixes = { "", "а", "ом", "о", "весь", "все", "всё", "у" };

// мир (world), миро, всё (adverb), весь, мир (peace) in paradigms 0..4.
const std::vector<Paradigm> kParadigms = {
    { { 0, 1, 2 }, { 0, 1, 2 } },
    { { 3, 1, 2 }, { 3, 4, 5 } },
    { { 0 }, { 6 } },
    { { 4, 5, 6 }, { 7, 8, 9 } },
    { { 0, 7 }, { 11, 10 } },
};

struct Key {
    const char* word;
    int paradigm;
    int formIndex;
};

const std::vector<Key> kKeys = {
    { "мир", 0, 0 },
    { "мира", 0, 1 },
    { "миром", 0, 2 },
    { "миро", 1, 0 },
    { "мира", 1, 1 },
    { "миром", 1, 2 },
    { "всё", 2, 0 },
    { "весь", 3, 0 },
    { "все", 3, 1 },
    { "всё", 3, 2 },
    { "мир", 4, 0 },
    { "миру", 4, 1 },
};

// P(tag | word) in millionths; the corpus spells ё as е.
const std::vector<std::tuple<const char*, int, uint32_t>> kProbabilities = {
    { "миром", 2, 900'000 },
    { "миром", 5, 100'000 },
    { "мир", 0, 800'000 },
    { "мир", 11, 200'000 },
    { "все", 8, 250'000 },
    { "все", 9, 200'000 },
    { "все", 6, 300'000 },
};

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool WritePackage(const QString& dir)
{
    DawgWriter words;
    for (const Key& key : kKeys)
        words.Add(WordKey(QString::fromUtf8(key.word), key.paradigm, key.formIndex), 0);
    DawgWriter probabilities;
    for (const auto& [word, tag, value] : kProbabilities)
        probabilities.Add(Windows1251(QString::fromUtf8(word) + ':' + kTags[tag]), value);

    QByteArray paradigms;
    AppendU16(paradigms, uint16_t(kParadigms.size()));
    for (const Paradigm& p : kParadigms) {
        AppendU16(paradigms, uint16_t(3 * p.suffixes.size()));
        for (const uint16_t suffix : p.suffixes)
            AppendU16(paradigms, suffix);
        for (const uint16_t tag : p.tags)
            AppendU16(paradigms, tag);
        for (size_t i = 0; i < p.suffixes.size(); ++i)
            AppendU16(paradigms, 0); // no prefix
    }
    const QJsonArray meta {
        QJsonArray { "words_dawg_length", int(kKeys.size()) },
        QJsonArray { "paradigms_length", int(kParadigms.size()) },
        QJsonArray {
            "compile_options", QJsonObject { { "paradigm_prefixes", QJsonArray { "", "по", "наи" } } } },
    };
    const auto json = [](const QJsonArray& array) { return QJsonDocument(array).toJson(); };
    return WriteFile(dir + "/words.dawg", words.Bytes())
        && WriteFile(dir + "/p_t_given_w.intdawg", probabilities.Bytes())
        && WriteFile(dir + "/paradigms.array", paradigms)
        && WriteFile(dir + "/suffixes.json", json(QJsonArray::fromStringList(kSuffixes)))
        && WriteFile(dir + "/gramtab-opencorpora-int.json", json(QJsonArray::fromStringList(kTags)))
        && WriteFile(dir + "/meta.json", json(meta));
}

class MakeFormsDbOnAPackage : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WritePackage(dir_.path()));
        output_ = dir_.filePath("forms.db");
    }

    void Convert(const QString& output)
    {
        QProcess converter;
        converter.start(STROFALIN_MAKE_FORMS_DB, { dir_.path(), output });
        ASSERT_TRUE(converter.waitForFinished(60'000));
        ASSERT_EQ(converter.exitCode(), 0) << converter.readAllStandardError().toStdString();
    }

    QTemporaryDir dir_;
    QString output_;
};

// The full enumeration numbers the lexemes by initial form: весь 1-3 (все 2,
// всё 3), всё 4-5 (its е-row все 5), мир 6-8, мир (peace) 9-10, миро 11-13.
TEST_F(MakeFormsDbOnAPackage, KeepsTheLikeliestWordOfEachForm)
{
    Convert(output_);
    EXPECT_EQ(QueryRows(output_, "select id, word, initform_id from forms order by id"),
        QStringList({
            "1|весь|1",
            "2|все|1", // е-spelling: весь's все and всё (0.25 + 0.2) over the adverb's всё (0.3)
            "4|всё|4", // with ё only the ё-parses count: the adverb (0.3) over весь's всё (0.2)
            "6|мир|6", // 0.8 over 0.2
            "7|мира|6", // the corpus lacks мира: the word it saw more of (мир 1.7 against миро 0.1)
            "8|миром|6", // 0.9 over 0.1
            "10|миру|6", // мир (peace) lost its initial form to мир: it leads there
            "11|миро|11",
        }));
    EXPECT_EQ(QueryNumber(output_, "select value from meta where key = 'content_version'"), 2);
}

// The reference for measuring search: every (lexeme, form) row, each leading
// to its own lexeme's initial form, under the same ids as the chosen rows.
TEST_F(MakeFormsDbOnAPackage, KeepsEveryRowWhenAsked)
{
    QProcess converter;
    converter.start(STROFALIN_MAKE_FORMS_DB, { "--every-row", dir_.path(), output_ });
    ASSERT_TRUE(converter.waitForFinished(60'000));
    ASSERT_EQ(converter.exitCode(), 0) << converter.readAllStandardError().toStdString();
    EXPECT_EQ(QueryRows(output_, "select id, word, initform_id from forms order by id"),
        QStringList({
            "1|весь|1",
            "2|все|1",
            "3|всё|1",
            "4|всё|4",
            "5|все|4",
            "6|мир|6",
            "7|мира|6",
            "8|миром|6",
            "9|мир|9",
            "10|миру|9",
            "11|миро|11",
            "12|мира|11",
            "13|миром|11",
        }));
    EXPECT_EQ(QueryNumber(output_, "select value from meta where key = 'content_version'"), 1);
}

TEST_F(MakeFormsDbOnAPackage, WritesTheSameFileEveryTime)
{
    Convert(output_);
    const QString again = dir_.filePath("again.db");
    Convert(again);
    QFile first(output_);
    QFile second(again);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
    EXPECT_TRUE(first.readAll() == second.readAll());
}

} // namespace
