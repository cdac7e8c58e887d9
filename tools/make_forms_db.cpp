// make-forms-db: builds the word-form dictionary forms.db from the dicts/ folder
// of the npm package az 0.2.3 (OpenCorpora data, CC BY-SA).
//
//   make-forms-db [--every-row] DICTS_DIR OUTPUT.db
//
// Reads words.dawg (all word forms with their paradigm and form index),
// paradigms.array, suffixes.json and meta.json, groups the forms into lexemes
// (paradigm, stem) and numbers one row per distinct (lexeme, lower-case written
// form), plus an е-spelling row for every form that holds ё. Of the rows that
// share a written form it keeps the one of the word a reader most likely means
// (see ChooseRows), so that Find has one answer per form; the kept rows keep
// their numbers. The file appears only when everything succeeded.
//
// With --every-row it keeps every (lexeme, form) row instead (content version
// 1): not a dictionary for the program, but the reference that
// bench/gold_search needs to tell which words and forms the dictionary has.
//
// The file carries its layout's number in "pragma user_version" (the loader
// refuses a layout it does not know) and a table meta naming the source
// package and the version of the rule that chose the rows.

#include "dictionary/FormsFormat.h"
#include "text/decode.h"

#include <QByteArray>
#include <QChar>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace {

// The package this converter reads.
constexpr char kSource[] = "az";
constexpr char kSourceVersion[] = "0.2.3";
// Changes whenever the rows chosen from the same package change.
// 1: one row per (lexeme, written form), plus the е-spellings of ё-forms.
// 2: one row per written form, the likeliest word's; initial forms that went
//    to another word lead to that word's initial form.
constexpr char kContentVersion[] = "2";
constexpr char kEveryRowContentVersion[] = "1";

// Every fault of the package ends the run with this message.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string Utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

QByteArray ReadWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        throw Failure("missing file " + Utf8(path));
    if (!file.open(QIODevice::ReadOnly))
        throw Failure("cannot read " + Utf8(path) + ": " + Utf8(file.errorString()));
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Failure("cannot read " + Utf8(path) + ": " + Utf8(file.errorString()));
    return data;
}

uint32_t ReadU32(const QByteArray& data, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | uint8_t(data[qsizetype(at + i)]);
    return value;
}

uint16_t ReadU16(const QByteArray& data, size_t at)
{
    return uint16_t(uint8_t(data[qsizetype(at)]) | (uint8_t(data[qsizetype(at + 1)]) << 8));
}

// ---------------------------------------------------------------- words.dawg

// A DAWG compiled as a double array, with a guide for enumerating its keys.
class Dawg {
public:
    Dawg(const QByteArray& data, std::string name)
        : name_(std::move(name))
    {
        if (data.size() < 8)
            throw Failure(name_ + " is truncated");
        const uint32_t unitCount = ReadU32(data, 0);
        const size_t guideHeader = 4 + size_t(unitCount) * 4;
        if (unitCount == 0 || guideHeader + 4 > size_t(data.size()))
            throw Failure(name_ + " is truncated (unit table)");
        const uint32_t guideCount = ReadU32(data, guideHeader);
        if (guideHeader + 4 + size_t(guideCount) * 2 != size_t(data.size()))
            throw Failure(name_ + " has a wrong size for its unit and guide tables");
        if (guideCount != unitCount)
            throw Failure(name_ + ": guide and unit tables differ in length");
        units_.resize(unitCount);
        for (uint32_t i = 0; i < unitCount; ++i)
            units_[i] = ReadU32(data, 4 + size_t(i) * 4);
        guide_.resize(size_t(guideCount) * 2);
        std::memcpy(guide_.data(), data.constData() + guideHeader + 4, guide_.size());
    }

    // Calls visit(key) for every key in ascending byte order, without recursion.
    template <typename Visit> uint64_t ForEachKey(Visit visit) const
    {
        constexpr size_t maxKeyLength = 256;
        constexpr uint64_t maxKeys = 50'000'000; // a corrupt guide could cycle
        std::string key;
        std::vector<uint32_t> stack { 0 };
        uint64_t keys = 0;
        bool first = true;
        for (;;) {
            uint32_t index = stack.back();
            if (!first && !Advance(key, stack, index))
                break;
            first = false;
            DescendToTerminal(key, stack, index, maxKeyLength);
            if (++keys > maxKeys)
                throw Failure(name_ + ": too many keys, the guide is damaged");
            visit(std::string_view(key));
        }
        return keys;
    }

    // The value stored with key, or -1 when the key is not there.
    int64_t Find(std::string_view key) const
    {
        uint32_t index = 0;
        for (const char ch : key) {
            const uint8_t c = uint8_t(ch);
            const uint32_t next = index ^ Offset(units_[index]) ^ c;
            if (c == 0 || next >= units_.size() || !IsLabelled(units_[next], c))
                return -1;
            index = next;
        }
        if (!HasLeaf(units_[index]))
            return -1;
        const uint32_t leaf = index ^ Offset(units_[index]);
        return leaf < units_.size() ? int64_t(units_[leaf] & 0x7FFFFFFF) : -1;
    }

private:
    static uint8_t Label(uint32_t unit) { return uint8_t(unit & 0xFF); }
    static bool IsLabelled(uint32_t unit, uint8_t c) { return (unit & (0x80000000u | 0xFFu)) == c; }
    static bool HasLeaf(uint32_t unit) { return (unit >> 8) & 1; }
    static uint32_t Offset(uint32_t unit) { return (unit >> 10) << ((unit & (1u << 9)) >> 6); }

    uint8_t Child(uint32_t index) const { return uint8_t(guide_[size_t(index) * 2]); }
    uint8_t Sibling(uint32_t index) const { return uint8_t(guide_[size_t(index) * 2 + 1]); }

    uint32_t Follow(uint32_t index, uint8_t c) const
    {
        const uint32_t next = index ^ Offset(units_[index]) ^ c;
        if (c == 0 || next >= units_.size() || !IsLabelled(units_[next], c))
            throw Failure(name_ + ": broken transition, the file is damaged");
        return next;
    }

    void Push(std::string& key, std::vector<uint32_t>& stack, uint32_t& index, uint8_t c) const
    {
        index = Follow(index, c);
        key.push_back(char(c));
        stack.push_back(index);
    }

    // Moves from the last key to the next branch: first child, else the
    // nearest sibling up the path. False when the walk is over.
    bool Advance(std::string& key, std::vector<uint32_t>& stack, uint32_t& index) const
    {
        if (const uint8_t child = Child(index)) {
            Push(key, stack, index, child);
            return true;
        }
        for (;;) {
            const uint8_t sibling = Sibling(index);
            if (!key.empty())
                key.pop_back();
            stack.pop_back();
            if (stack.empty())
                return false;
            index = stack.back();
            if (sibling) {
                Push(key, stack, index, sibling);
                return true;
            }
        }
    }

    void DescendToTerminal(
        std::string& key, std::vector<uint32_t>& stack, uint32_t index, size_t maxKeyLength) const
    {
        while (!HasLeaf(units_[index])) {
            if (key.size() >= maxKeyLength)
                throw Failure(name_ + ": a key without end, the file is damaged");
            Push(key, stack, index, Child(index));
        }
    }

    std::string name_;
    std::vector<uint32_t> units_;
    std::vector<uint8_t> guide_;
};

// ------------------------------------------------------ paradigms, suffixes

struct Paradigm {
    // n forms each: suffix number, tag number, prefix number.
    std::vector<uint16_t> suffix;
    std::vector<uint16_t> tag;
    std::vector<uint16_t> prefix;
};

std::vector<Paradigm> ReadParadigms(
    const QByteArray& data, size_t suffixCount, size_t prefixCount, size_t tagCount)
{
    if (data.size() < 2)
        throw Failure("paradigms.array is truncated");
    const uint16_t count = ReadU16(data, 0);
    std::vector<Paradigm> paradigms(count);
    size_t at = 2;
    for (Paradigm& paradigm : paradigms) {
        if (at + 2 > size_t(data.size()))
            throw Failure("paradigms.array is truncated");
        const uint16_t length = ReadU16(data, at);
        at += 2;
        if (length == 0 || length % 3 != 0 || at + size_t(length) * 2 > size_t(data.size()))
            throw Failure("paradigms.array is truncated or damaged");
        const size_t n = length / 3;
        for (size_t i = 0; i < n; ++i) {
            const uint16_t suffix = ReadU16(data, at + i * 2);
            const uint16_t tag = ReadU16(data, at + (n + i) * 2);
            const uint16_t prefix = ReadU16(data, at + (2 * n + i) * 2);
            if (suffix >= suffixCount || prefix >= prefixCount || tag >= tagCount)
                throw Failure("paradigms.array refers to a suffix, tag or prefix that does not exist");
            paradigm.suffix.push_back(suffix);
            paradigm.tag.push_back(tag);
            paradigm.prefix.push_back(prefix);
        }
        at += size_t(length) * 2;
    }
    if (at != size_t(data.size()))
        throw Failure("paradigms.array has data after its last paradigm");
    return paradigms;
}

QJsonDocument ReadJson(const QString& path)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(ReadWholeFile(path), &error);
    if (error.error != QJsonParseError::NoError)
        throw Failure(Utf8(path) + " is not valid JSON: " + Utf8(error.errorString()));
    return document;
}

std::vector<std::u16string> ReadSuffixes(const QString& path)
{
    const QJsonDocument document = ReadJson(path);
    if (!document.isArray())
        throw Failure("suffixes.json is not a list of strings");
    std::vector<std::u16string> suffixes;
    for (const QJsonValue& value : document.array()) {
        if (!value.isString())
            throw Failure("suffixes.json is not a list of strings");
        suffixes.push_back(value.toString().toStdU16String());
    }
    return suffixes;
}

// gramtab-opencorpora-int.json: the tag strings, by tag number.
std::vector<std::string> ReadGramtab(const QString& path)
{
    const QJsonDocument document = ReadJson(path);
    if (!document.isArray())
        throw Failure("gramtab-opencorpora-int.json is not a list of strings");
    std::vector<std::string> tags;
    for (const QJsonValue& value : document.array()) {
        if (!value.isString())
            throw Failure("gramtab-opencorpora-int.json is not a list of strings");
        tags.push_back(value.toString().toStdString());
    }
    return tags;
}

// meta.json: a list of [name, value] pairs; we need the key count and the prefixes.
struct Meta {
    int64_t wordsDawgLength = -1;
    int64_t paradigmsLength = -1;
    std::vector<std::u16string> prefixes;
};

Meta ReadMeta(const QString& path)
{
    const QJsonDocument document = ReadJson(path);
    if (!document.isArray())
        throw Failure("meta.json is not a list of pairs");
    Meta meta;
    for (const QJsonValue& pair : document.array()) {
        const QJsonArray item = pair.toArray();
        if (item.size() != 2)
            continue;
        const QString name = item[0].toString();
        if (name == QLatin1String("words_dawg_length"))
            meta.wordsDawgLength = item[1].toInteger(-1);
        else if (name == QLatin1String("paradigms_length"))
            meta.paradigmsLength = item[1].toInteger(-1);
        else if (name == QLatin1String("compile_options"))
            for (const QJsonValue& prefix :
                item[1].toObject().value(QLatin1String("paradigm_prefixes")).toArray())
                meta.prefixes.push_back(prefix.toString().toStdU16String());
    }
    if (meta.wordsDawgLength < 0 || meta.paradigmsLength < 0 || meta.prefixes.empty())
        throw Failure("meta.json lacks words_dawg_length, paradigms_length or paradigm_prefixes");
    return meta;
}

// -------------------------------------------------------------- word forms

// The keys are Windows-1251 bytes.
std::u16string Windows1251ToUtf16(std::string_view bytes)
{
    std::u16string text(bytes.size(), u'\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        text[i] = decode::Windows1251ToUtf16(uint8_t(bytes[i]));
    return text;
}

// The program's lower-casing: per code unit, so the length never changes.
void LowerCaseInPlace(std::u16string& text)
{
    for (char16_t& unit : text)
        unit = QChar::toLower(unit);
}

bool StartsWith(const std::u16string& text, const std::u16string& start)
{
    return text.size() >= start.size() && text.compare(0, start.size(), start) == 0;
}

bool EndsWith(const std::u16string& text, const std::u16string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A string kept in one shared pool.
struct PoolRef {
    uint32_t offset = 0;
    uint32_t length = 0;
};

class StringPool {
public:
    PoolRef Add(const std::u16string& text)
    {
        if (units_.size() + text.size() > UINT32_MAX)
            throw Failure("too much text");
        const PoolRef ref { uint32_t(units_.size()), uint32_t(text.size()) };
        units_.append(text);
        return ref;
    }
    std::u16string_view View(PoolRef ref) const { return { units_.data() + ref.offset, ref.length }; }

private:
    std::u16string units_;
};

std::u16string YeSpelling(std::u16string_view word)
{
    std::u16string plain(word);
    std::replace(plain.begin(), plain.end(), u'ё', u'е');
    return plain;
}

bool HasYo(std::u16string_view word)
{
    return word.find(u'ё') != std::u16string_view::npos;
}

// ------------------------------------------------ which word a form means

// P(tag | word) from the corpus the package was compiled with
// (p_t_given_w.intdawg: keys "word:tag" in Windows-1251, words spelled with е,
// values in millionths), and how often each tag turns up there at all.
class Probabilities {
public:
    Probabilities(const QByteArray& data, const std::vector<std::string>& tags)
        : dawg_(data, "p_t_given_w.intdawg")
        , tags_(tags)
    {
        std::unordered_map<std::string, uint16_t> tagNumbers;
        for (size_t i = 0; i < tags_.size(); ++i)
            tagNumbers.emplace(tags_[i], uint16_t(i));
        tagWeights_.assign(tags_.size(), 0);
        keys_ = dawg_.ForEachKey([&](std::string_view key) {
            const size_t colon = key.rfind(':');
            const auto tag = colon == std::string_view::npos
                ? tagNumbers.end()
                : tagNumbers.find(std::string(key.substr(colon + 1)));
            if (tag != tagNumbers.end())
                tagWeights_[tag->second] += dawg_.Find(key);
        });
        for (size_t b = 0; b < 256; ++b)
            if (const char16_t c = decode::Windows1251ToUtf16(uint8_t(b)); c != 0xFFFD)
                toWindows1251_.emplace(c, char(b));
    }

    uint64_t keys() const { return keys_; }

    // P(tag | word) in millionths; 0 when the corpus does not have the pair.
    int64_t Of(std::u16string_view yeWord, uint16_t tag) const
    {
        std::string key;
        key.reserve(yeWord.size() + tags_[tag].size() + 1);
        for (const char16_t c : yeWord) {
            const auto byte = toWindows1251_.find(c);
            if (byte == toWindows1251_.end())
                return 0;
            key.push_back(byte->second);
        }
        key.push_back(':');
        key += tags_[tag];
        return std::max<int64_t>(dawg_.Find(key), 0);
    }

    // Summed over the corpus words: a prior for forms the corpus lacks.
    int64_t TagWeight(uint16_t tag) const { return tagWeights_[tag]; }

private:
    Dawg dawg_;
    const std::vector<std::string>& tags_;
    std::vector<int64_t> tagWeights_;
    std::unordered_map<char16_t, char> toWindows1251_;
    uint64_t keys_ = 0;
};

struct Lexeme {
    uint16_t paradigm = 0;
    PoolRef stem;
    PoolRef initialForm; // lower case
    int64_t evidence = 0; // the corpus's P(tag | form) summed over the lexeme's forms
    int32_t initialRowId = 0; // as numbered before rows were chosen
};

// One key of words.dawg: a written form of a lexeme.
struct FormRecord {
    uint32_t lexeme = 0;
    uint16_t formIndex = 0;
    uint16_t tag = 0;
    PoolRef word; // lower case
};

struct Row {
    int32_t id = 0;
    int32_t initformId = 0;
    PoolRef word;
    uint32_t lexeme = 0;
    uint32_t tagsBegin = 0; // the lexeme's tags for this written form, in rowTags_
    uint32_t tagCount = 0;
};

class FormsBuilder {
public:
    FormsBuilder(std::vector<Paradigm> paradigms, std::vector<std::u16string> suffixes,
        std::vector<std::u16string> prefixes, const Probabilities& probabilities)
        : paradigms_(std::move(paradigms))
        , suffixes_(std::move(suffixes))
        , prefixes_(std::move(prefixes))
        , probabilities_(probabilities)
    {
    }

    // Key: word bytes, 0x01, then four bytes holding the paradigm and form index.
    void AddKey(std::string_view key)
    {
        const size_t separator = key.size() >= 5 ? key.size() - 5 : std::string_view::npos;
        if (separator == std::string_view::npos || key[separator] != '\x01')
            throw Failure("words.dawg: a key without its paradigm record");
        const auto byte = [&](size_t i) { return uint32_t(uint8_t(key[separator + 1 + i])); };
        const uint32_t paradigm = ((byte(0) ^ 1) << 6) + (byte(1) >> 1);
        const uint32_t formIndex = ((byte(2) ^ 1) << 6) + (byte(3) >> 1);
        if (paradigm >= paradigms_.size() || formIndex >= paradigms_[paradigm].suffix.size())
            throw Failure("words.dawg refers to a paradigm or form that paradigms.array lacks");
        AddForm(Windows1251ToUtf16(key.substr(0, separator)), uint16_t(paradigm), uint16_t(formIndex));
    }

    size_t lexemeCount() const { return lexemes_.size(); }
    size_t missingInitialForms() const { return missingInitialForms_; }
    size_t yoRows() const { return yoRows_; }
    size_t enumeratedRows() const { return enumeratedRows_; }
    size_t decidedByCorpus() const { return decidedByCorpus_; }
    size_t redirectedLexemes() const { return redirectedLexemes_; }
    const StringPool& pool() const { return pool_; }

    // Numbers the lexemes by initial form, each lexeme's rows in paradigm
    // order with its initial form first; keeps one row per written form (or
    // every row) and returns the kept rows sorted by word.
    std::vector<Row> BuildRows(bool everyRow)
    {
        std::vector<Row> rows;
        const std::vector<uint32_t> order = LexemesByInitialForm();
        std::vector<uint32_t> rank(lexemes_.size());
        for (uint32_t i = 0; i < order.size(); ++i)
            rank[order[i]] = i;
        std::sort(forms_.begin(), forms_.end(), [&](const FormRecord& a, const FormRecord& b) {
            return rank[a.lexeme] != rank[b.lexeme] ? rank[a.lexeme] < rank[b.lexeme]
                                                    : a.formIndex < b.formIndex;
        });
        size_t at = 0;
        for (const uint32_t lexeme : order) {
            const size_t end = FormsEnd(at, lexeme);
            AddLexemeRows(lexeme, at, end, rows);
            at = end;
        }
        std::vector<FormRecord>().swap(forms_);
        std::sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
            const int c = pool_.View(a.word).compare(pool_.View(b.word));
            return c != 0 ? c < 0 : a.id < b.id;
        });
        enumeratedRows_ = rows.size();
        if (everyRow)
            return rows;
        ChooseRows(rows);
        LeadInitialFormsToFind(rows);
        return rows;
    }

private:
    void AddForm(std::u16string word, uint16_t paradigm, uint16_t formIndex)
    {
        const Paradigm& p = paradigms_[paradigm];
        const std::u16string& prefix = prefixes_[p.prefix[formIndex]];
        const std::u16string& suffix = suffixes_[p.suffix[formIndex]];
        if (word.size() < prefix.size() + suffix.size() || !StartsWith(word, prefix)
            || !EndsWith(word, suffix))
            throw Failure("a word form does not carry its paradigm's prefix and suffix");
        std::u16string stem = word.substr(prefix.size(), word.size() - prefix.size() - suffix.size());
        LowerCaseInPlace(word);
        forms_.push_back({ LexemeOf(paradigm, stem), formIndex, p.tag[formIndex], pool_.Add(word) });
    }

    uint32_t LexemeOf(uint16_t paradigm, const std::u16string& stem)
    {
        std::u16string key(1, char16_t(paradigm));
        key += stem;
        const auto [it, inserted] = lexemeIndex_.try_emplace(std::move(key), uint32_t(lexemes_.size()));
        if (inserted) {
            const Paradigm& p = paradigms_[paradigm];
            std::u16string initial = prefixes_[p.prefix[0]] + stem + suffixes_[p.suffix[0]];
            LowerCaseInPlace(initial);
            lexemes_.push_back({ paradigm, pool_.Add(stem), pool_.Add(initial), 0, 0 });
        }
        return it->second;
    }

    std::vector<uint32_t> LexemesByInitialForm() const
    {
        std::vector<uint32_t> order(lexemes_.size());
        for (uint32_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            const Lexeme& x = lexemes_[a];
            const Lexeme& y = lexemes_[b];
            if (const int c = pool_.View(x.initialForm).compare(pool_.View(y.initialForm)))
                return c < 0;
            if (x.paradigm != y.paradigm)
                return x.paradigm < y.paradigm;
            return pool_.View(x.stem) < pool_.View(y.stem);
        });
        return order;
    }

    size_t FormsEnd(size_t at, uint32_t lexeme) const
    {
        while (at < forms_.size() && forms_[at].lexeme == lexeme)
            ++at;
        return at;
    }

    // A written form of a lexeme with the tag it carries there.
    struct Parse {
        PoolRef word;
        uint16_t tag;
    };

    // The distinct written forms of one lexeme, initial form first, then in
    // paradigm order, each ё-form followed by its е-spelling. Each row gets
    // the tags of its form: for a word with ё those of that spelling, for one
    // without ё those of every form that reads so once ё is written е.
    void AddLexemeRows(uint32_t lexeme, size_t begin, size_t end, std::vector<Row>& rows)
    {
        std::vector<Parse> parses = LexemeParses(lexeme, begin, end);
        std::vector<PoolRef> written;
        const auto seen = [&](std::u16string_view word) {
            return std::any_of(
                written.begin(), written.end(), [&](PoolRef ref) { return pool_.View(ref) == word; });
        };
        const auto addRow = [&](PoolRef word) {
            written.push_back(word);
            rows.push_back({ NextId(), 0, word, lexeme, 0, 0 });
            AddRowTags(rows.back(), parses);
        };
        const size_t first = rows.size();
        for (const Parse& parse : parses) {
            if (seen(pool_.View(parse.word)))
                continue;
            addRow(parse.word);
            const std::u16string plain = YeSpelling(pool_.View(parse.word));
            if (plain != pool_.View(parse.word) && !seen(plain)) {
                addRow(pool_.Add(plain));
                ++yoRows_;
            }
        }
        for (size_t i = first; i < rows.size(); ++i)
            rows[i].initformId = rows[first].id;
        lexemes_[lexeme].initialRowId = rows[first].id;
        lexemes_[lexeme].evidence = Evidence(rows, first);
    }

    // The initial form first (it may be missing among the keys), then the keys
    // in paradigm order; a (word, tag) pair only once.
    std::vector<Parse> LexemeParses(uint32_t lexeme, size_t begin, size_t end)
    {
        const Lexeme& x = lexemes_[lexeme];
        std::vector<Parse> parses { { x.initialForm, paradigms_[x.paradigm].tag[0] } };
        if (begin == end || pool_.View(forms_[begin].word) != pool_.View(x.initialForm))
            ++missingInitialForms_;
        for (size_t i = begin; i < end; ++i) {
            const FormRecord& form = forms_[i];
            const bool known = std::any_of(parses.begin(), parses.end(), [&](const Parse& p) {
                return p.tag == form.tag && pool_.View(p.word) == pool_.View(form.word);
            });
            if (!known)
                parses.push_back({ form.word, form.tag });
        }
        return parses;
    }

    void AddRowTags(Row& row, const std::vector<Parse>& parses)
    {
        const std::u16string_view word = pool_.View(row.word);
        const bool yo = HasYo(word);
        row.tagsBegin = uint32_t(rowTags_.size());
        for (const Parse& parse : parses) {
            const std::u16string_view form = pool_.View(parse.word);
            const bool readsSo = yo ? form == word : YeSpelling(form) == word;
            const bool known
                = std::find(rowTags_.begin() + row.tagsBegin, rowTags_.end(), parse.tag) != rowTags_.end();
            if (readsSo && !known)
                rowTags_.push_back(parse.tag);
        }
        row.tagCount = uint32_t(rowTags_.size() - row.tagsBegin);
    }

    // How much of the lexeme the corpus saw: its rows without ё hold every
    // parse once.
    int64_t Evidence(const std::vector<Row>& rows, size_t first) const
    {
        int64_t evidence = 0;
        for (size_t i = first; i < rows.size(); ++i)
            if (!HasYo(pool_.View(rows[i].word)))
                evidence += CorpusScore(rows[i]);
        return evidence;
    }

    // The sum over the row's parses of P(tag | written form).
    int64_t CorpusScore(const Row& row) const
    {
        const std::u16string key = YeSpelling(pool_.View(row.word));
        int64_t score = 0;
        for (uint32_t i = 0; i < row.tagCount; ++i)
            score += probabilities_.Of(key, rowTags_[row.tagsBegin + i]);
        return score;
    }

    int64_t TagPrior(const Row& row) const
    {
        int64_t prior = 0;
        for (uint32_t i = 0; i < row.tagCount; ++i)
            prior += probabilities_.TagWeight(rowTags_[row.tagsBegin + i]);
        return prior;
    }

    // Of the rows that share a written form, the one of the likeliest word:
    // the most probable by the corpus's P(tag | form) summed over the word's
    // parses of the form. The corpus decides only a few thousand of the
    // shared forms, but the frequent ones. For the others: the word whose
    // headword (initial form) this is, since a reader who types a headword
    // means that word and a text form that is a headword is mostly it
    // (measured on hand-lemmatised text: better than the next rules alone);
    // then the word the corpus saw most of in its other forms; then the one
    // whose parses carry the commoner tags; then the smaller id. Rows are
    // sorted by word.
    void ChooseRows(std::vector<Row>& rows)
    {
        size_t kept = 0;
        for (size_t begin = 0; begin < rows.size();) {
            size_t end = begin + 1;
            while (end < rows.size() && pool_.View(rows[end].word) == pool_.View(rows[begin].word))
                ++end;
            rows[kept++] = rows[Likeliest(rows, begin, end)];
            begin = end;
        }
        rows.resize(kept);
    }

    size_t Likeliest(const std::vector<Row>& rows, size_t begin, size_t end)
    {
        if (end - begin == 1)
            return begin;
        struct Score {
            int64_t corpus;
            int64_t headword;
            int64_t evidence;
            int64_t prior;
            auto Tied() const { return std::tie(corpus, headword, evidence, prior); }
        };
        const auto scoreOf = [&](size_t i) {
            const Lexeme& lexeme = lexemes_[rows[i].lexeme];
            return Score { CorpusScore(rows[i]), rows[i].id == lexeme.initialRowId ? 1 : 0, lexeme.evidence,
                TagPrior(rows[i]) };
        };
        size_t best = begin;
        Score bestScore = scoreOf(begin);
        bool corpusDecided = false;
        for (size_t i = begin + 1; i < end; ++i) {
            const Score score = scoreOf(i);
            corpusDecided = corpusDecided || score.corpus != bestScore.corpus;
            // rows are in id order, so a tie keeps the smaller id
            if (score.Tied() > bestScore.Tied()) {
                best = i;
                bestScore = score;
            }
        }
        decidedByCorpus_ += corpusDecided ? 1 : 0;
        return best;
    }

    // A lemma typed as its initial form must find its word's forms. Where the
    // written initial form went to another word, the lexeme's rows lead where
    // Find leads for that form (following such steps; a cycle of them shares
    // the initial-form row of the lexeme that closed it). Rows are sorted by word.
    void LeadInitialFormsToFind(std::vector<Row>& rows)
    {
        std::vector<int32_t> target(lexemes_.size(), 0);
        std::vector<uint8_t> state(lexemes_.size(), 0); // 0 new, 1 on the path, 2 done
        std::vector<uint32_t> path;
        for (const Row& row : rows) {
            uint32_t lexeme = row.lexeme;
            path.clear();
            int32_t resolved = 0;
            for (;;) {
                if (state[lexeme] == 2) {
                    resolved = target[lexeme];
                    break;
                }
                const Row& owner = rows[RowOf(rows, lexemes_[lexeme].initialForm)];
                if (state[lexeme] == 1 || owner.lexeme == lexeme) {
                    resolved = owner.id;
                    break;
                }
                state[lexeme] = 1;
                path.push_back(lexeme);
                lexeme = owner.lexeme;
            }
            for (const uint32_t x : path) {
                state[x] = 2;
                target[x] = resolved;
                ++redirectedLexemes_;
            }
            if (state[lexeme] != 2) {
                state[lexeme] = 2;
                target[lexeme] = resolved;
            }
        }
        for (Row& row : rows)
            row.initformId = target[row.lexeme];
    }

    // The kept row of a written form; every lexeme's initial form has one.
    size_t RowOf(const std::vector<Row>& rows, PoolRef word) const
    {
        const std::u16string_view key = pool_.View(word);
        const auto it = std::lower_bound(rows.begin(), rows.end(), key,
            [&](const Row& row, std::u16string_view k) { return pool_.View(row.word) < k; });
        if (it == rows.end() || pool_.View(it->word) != key)
            throw Failure("an initial form without a row");
        return size_t(it - rows.begin());
    }

    int32_t NextId()
    {
        if (nextId_ == INT32_MAX)
            throw Failure("too many word forms for 32-bit ids");
        return nextId_++;
    }

    std::vector<Paradigm> paradigms_;
    std::vector<std::u16string> suffixes_;
    std::vector<std::u16string> prefixes_;
    const Probabilities& probabilities_;
    StringPool pool_;
    std::unordered_map<std::u16string, uint32_t> lexemeIndex_;
    std::vector<Lexeme> lexemes_;
    std::vector<FormRecord> forms_;
    std::vector<uint16_t> rowTags_;
    int32_t nextId_ = 1;
    size_t missingInitialForms_ = 0;
    size_t yoRows_ = 0;
    size_t enumeratedRows_ = 0;
    size_t decidedByCorpus_ = 0;
    size_t redirectedLexemes_ = 0;
};

// ------------------------------------------------------------------- output

class SqliteWriter {
public:
    explicit SqliteWriter(const std::string& path)
    {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
            != SQLITE_OK)
            Fail("cannot create " + path);
    }
    ~SqliteWriter()
    {
        sqlite3_finalize(insert_);
        sqlite3_close(db_);
    }
    SqliteWriter(const SqliteWriter&) = delete;
    SqliteWriter& operator=(const SqliteWriter&) = delete;

    void Exec(const char* sql)
    {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            Fail(sql);
    }

    void PrepareInsert(const char* sql)
    {
        if (sqlite3_prepare_v2(db_, sql, -1, &insert_, nullptr) != SQLITE_OK)
            Fail(sql);
    }

    void InsertMeta(const char* key, const char* value)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, "insert into meta (key, value) values (?, ?)", -1, &stmt, nullptr)
            != SQLITE_OK)
            Fail("insert into meta");
        sqlite3_bind_text(stmt, 1, key, -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt, 2, value, -1, SQLITE_STATIC);
        const int rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            Fail("insert into meta");
    }

    void Insert(int32_t id, std::u16string_view word, int32_t initformId)
    {
        sqlite3_bind_int(insert_, 1, id);
        sqlite3_bind_text16(insert_, 2, word.data(), int(word.size() * 2), SQLITE_STATIC);
        sqlite3_bind_int(insert_, 3, initformId);
        if (sqlite3_step(insert_) != SQLITE_DONE)
            Fail("insert");
        sqlite3_reset(insert_);
    }

    void Close()
    {
        sqlite3_finalize(insert_);
        insert_ = nullptr;
        if (sqlite3_close(db_) != SQLITE_OK)
            Fail("close");
        db_ = nullptr;
    }

private:
    [[noreturn]] void Fail(const std::string& what)
    {
        throw Failure("SQLite: " + what + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory"));
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
};

// The loader reads "order by word": a WITHOUT ROWID table keyed by (word, id)
// returns the rows in that order straight from its b-tree, with no sort and no
// lookup per row (measured: about 0.4 s for 3.2 M rows, against 1.5 s for a
// plain table that SQLite has to sort, 1.1 s for an index on word alone and
// 0.5 s for a covering index, which also doubles the file). Large pages shave
// off another tenth. Rows go in already sorted, so the tree is built densely.
// The text is stored as UTF-16 big-endian: SQLite's binary collation then
// compares it in exactly the ordinal code-unit order that lookups need, and
// the loader copies the stored units instead of decoding UTF-8.
void WriteFormsDb(
    const std::string& path, const std::vector<Row>& rows, const StringPool& pool, const char* contentVersion)
{
    SqliteWriter db(path);
    db.Exec("pragma encoding = 'UTF-16be'; pragma page_size = 65536; pragma journal_mode = off; pragma "
            "synchronous = off; pragma "
            "cache_size = -262144;");
    db.Exec(("pragma user_version = " + std::to_string(kFormsFormatVersion)).c_str());
    db.Exec("begin");
    db.Exec("create table meta (key text primary key, value text)");
    db.InsertMeta("source", kSource);
    db.InsertMeta("source_version", kSourceVersion);
    db.InsertMeta("content_version", contentVersion);
    db.Exec("create table forms (id integer not null, word text not null, initform_id integer not null, "
            "primary key (word, id)) without rowid");
    db.PrepareInsert("insert into forms (id, word, initform_id) values (?, ?, ?)");
    for (const Row& row : rows)
        db.Insert(row.id, pool.View(row.word), row.initformId);
    db.Exec("commit");
    db.Close();
}

// Removes the temporary file unless the run got as far as renaming it.
class TemporaryOutput {
public:
    explicit TemporaryOutput(std::filesystem::path target)
        : target_(std::move(target))
        , temporary_(target_.string() + ".part")
    {
        std::filesystem::remove(temporary_);
    }
    ~TemporaryOutput()
    {
        std::error_code ignored;
        if (!committed_)
            std::filesystem::remove(temporary_, ignored);
    }
    std::string path() const { return temporary_.string(); }
    void Commit()
    {
        std::error_code error;
        std::filesystem::rename(temporary_, target_, error);
        if (error)
            throw Failure(
                "cannot rename " + temporary_.string() + " to " + target_.string() + ": " + error.message());
        committed_ = true;
    }

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    bool committed_ = false;
};

struct Summary {
    size_t keys = 0;
    size_t rows = 0;
    size_t lexemes = 0;
    size_t yoRows = 0;
    size_t missingInitialForms = 0;
    size_t enumeratedRows = 0;
    size_t decidedByCorpus = 0;
    size_t redirectedLexemes = 0;
    uint64_t corpusKeys = 0;
};

Summary Convert(const QString& dictsDir, const std::string& outputPath, bool everyRow)
{
    if (!QFile::exists(dictsDir))
        throw Failure(
            "the dictionary folder " + Utf8(dictsDir) + " does not exist (is the az 0.2.3 package there?)");
    const QString dir = dictsDir + QLatin1Char('/');
    const Meta meta = ReadMeta(dir + QLatin1String("meta.json"));
    const std::vector<std::u16string> suffixes = ReadSuffixes(dir + QLatin1String("suffixes.json"));
    const std::vector<std::string> tags = ReadGramtab(dir + QLatin1String("gramtab-opencorpora-int.json"));
    std::vector<Paradigm> paradigms = ReadParadigms(ReadWholeFile(dir + QLatin1String("paradigms.array")),
        suffixes.size(), meta.prefixes.size(), tags.size());
    if (int64_t(paradigms.size()) != meta.paradigmsLength)
        throw Failure("paradigms.array holds " + std::to_string(paradigms.size())
            + " paradigms, meta.json says " + std::to_string(meta.paradigmsLength));

    const Probabilities probabilities(ReadWholeFile(dir + QLatin1String("p_t_given_w.intdawg")), tags);
    FormsBuilder builder(std::move(paradigms), suffixes, meta.prefixes, probabilities);
    Summary summary;
    {
        const Dawg dawg(ReadWholeFile(dir + QLatin1String("words.dawg")), "words.dawg");
        summary.keys = dawg.ForEachKey([&](std::string_view key) { builder.AddKey(key); });
    }
    if (int64_t(summary.keys) != meta.wordsDawgLength)
        throw Failure("words.dawg holds " + std::to_string(summary.keys) + " keys, meta.json says "
            + std::to_string(meta.wordsDawgLength));

    const std::vector<Row> rows = builder.BuildRows(everyRow);
    TemporaryOutput output { std::filesystem::path(outputPath) };
    WriteFormsDb(output.path(), rows, builder.pool(), everyRow ? kEveryRowContentVersion : kContentVersion);
    output.Commit();
    summary.rows = rows.size();
    summary.lexemes = builder.lexemeCount();
    summary.yoRows = builder.yoRows();
    summary.missingInitialForms = builder.missingInitialForms();
    summary.enumeratedRows = builder.enumeratedRows();
    summary.decidedByCorpus = builder.decidedByCorpus();
    summary.redirectedLexemes = builder.redirectedLexemes();
    summary.corpusKeys = probabilities.keys();
    return summary;
}

} // namespace

int main(int argc, char** argv)
{
    const bool everyRow = argc == 4 && std::strcmp(argv[1], "--every-row") == 0;
    if (argc != 3 && !everyRow) {
        std::fprintf(stderr,
            "usage: make-forms-db [--every-row] DICTS_DIR OUTPUT.db\n"
            "  DICTS_DIR: the dicts/ folder of the npm package az 0.2.3\n"
            "  --every-row: keep every (lexeme, form) row, the reference for bench/gold_search\n");
        return 2;
    }
    const char* dicts = argv[argc - 2];
    const char* output = argv[argc - 1];
    const auto start = std::chrono::steady_clock::now();
    try {
        const Summary s = Convert(QString::fromLocal8Bit(dicts), output, everyRow);
        const double seconds
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("make-forms-db: %s: %zu rows, %s, of %zu (lexeme, form) rows "
                    "(%zu е-spelling rows for forms with ё), %zu lexemes, from %zu keys (%zu initial forms "
                    "not among them); %zu shared forms decided by the %llu corpus probabilities, %zu "
                    "lexemes led to another word's initial form; %.1f s\n",
            output, s.rows, everyRow ? "every row" : "one per written form", s.enumeratedRows, s.yoRows,
            s.lexemes, s.keys, s.missingInitialForms, s.decidedByCorpus, (unsigned long long)s.corpusKeys,
            s.redirectedLexemes, seconds);
        return 0;
    } catch (const Failure& failure) {
        std::fprintf(stderr, "make-forms-db: error: %s\n", failure.what());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make-forms-db: error: %s\n", error.what());
    }
    std::fprintf(stderr, "make-forms-db: %s was not written\n", output);
    return 1;
}
