// Recall and precision of the search job against an oracle, on a database the
// program built (ru-lit, say): the oracle reads every stored sentence, cuts it
// as indexing does (LowerCase, then SplitWords with the limit 20, every word
// kept) and decides each query by looking at the words themselves. Queries
// are drawn from random stored sentences (seeded), five classes:
//
//   unknown  a word the dictionary lacks            Савельич
//   phrase   two neighbouring words                 "старый князь"
//   near     two words with at most 3 between       "старый князь"~3
//   minus    a word without another                 князь -старый
//   prefix   the first four letters of a word       писа*
//   pfx-word a prefix and another word of a sentence писа* письма
//   word-pfx a word without a prefix                письма -стар*
//
// (the last two check a large prefix beside a rare word in the word's
// sentences, and read it as streams beside a common one)
// in exact mode (ё and е one letter) and in any-form mode (the oracle then
// compares initial forms from forms.db, those of the other ё and е spellings
// only when the word itself is not in it; a word outside the dictionary is
// its own only form; a prefix stands for every word of a lexeme that has a
// form in forms.db beginning so, in either spelling). Counts are summed over the queries of a class; a query
// whose answer differs is listed on standard error.
//
//   search_oracle [--queries N] [--seed S] DATABASE
//
// A prefix line is also searched asking for each of its words instead of
// finding them by leaps (DO_SEARCH::SetPrefixLeapsFrom); the lines where the
// two differ are counted and listed.
//
// forms.db is read from this program's folder. Exit status 0 when every class
// reaches recall and precision of 0.99.
#include "dictionary/FormsDbLookup.h"
#include "search/DO_SEARCH.h"
#include "search/WORDS_EXCLUDER.h"
#include "text/LowerCase.h"
#include "text/Segmentation.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <iterator>
#include <random>
#include <set>
#include <sqlite3.h>
#include <vector>

namespace {

// A distinct stored word with what the oracle compares.
struct Vocable {
    QString word;
    QString folded; // ё made е
    bool inDictionary = false;
    int32_t initform = 0; // of the dictionary, when in it
};

struct Corpus {
    std::vector<int32_t> ids; // sentence ids
    std::vector<std::vector<int32_t>> words; // per sentence, indexes into vocabulary
    std::vector<Vocable> vocabulary;
};

QString Folded(const QString& word)
{
    QString folded = word;
    folded.replace(u'ё', u'е');
    return folded;
}

bool LookUp(const WordLookup& dictionary, const QString& word, int32_t& initform)
{
    int32_t form = 0;
    return dictionary.Find(word, form, initform);
}

bool ReadCorpus(const QString& path, const WordLookup& dictionary, Corpus& corpus)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "select id, sequence from sequences order by id", -1, &statement, nullptr);
    QHash<QString, int32_t> index;
    QStringList words;
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        corpus.ids.push_back(sqlite3_column_int(statement, 0));
        const QString text
            = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
        SplitWords(LowerCase(text), words, kMaxWordLength);
        std::vector<int32_t>& sentence = corpus.words.emplace_back();
        for (const QString& word : std::as_const(words)) {
            auto found = index.constFind(word);
            if (found == index.cend()) {
                Vocable vocable { word, Folded(word), false, 0 };
                vocable.inDictionary = LookUp(dictionary, word, vocable.initform);
                found = index.insert(word, int32_t(corpus.vocabulary.size()));
                corpus.vocabulary.push_back(vocable);
            }
            sentence.push_back(*found);
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return !corpus.ids.empty();
}

// Every spelling of a word with its е and ё either way.
QStringList Spellings(const QString& word)
{
    QStringList spellings { Folded(word) };
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (word[i] != u'е' && word[i] != u'ё')
            continue;
        const qsizetype n = spellings.size();
        for (qsizetype k = 0; k < n; ++k) {
            QString other = spellings[k];
            other[i] = u'ё';
            spellings.append(other);
        }
    }
    return spellings;
}

// Which vocables answer a query word (or prefix) in a mode.
std::vector<bool> Answers(
    const Corpus& corpus, const WordLookup& dictionary, const QString& query, bool prefix, bool exact)
{
    const QString folded = Folded(query);
    std::set<int32_t> lemmas;
    if (int32_t initform = 0; !exact && !prefix && LookUp(dictionary, query, initform)) {
        lemmas.insert(initform); // the lexeme itself holds its other spellings
    } else if (!exact && !prefix) {
        for (const QString& spelling : Spellings(query)) {
            if (int32_t initform = 0; LookUp(dictionary, spelling, initform))
                lemmas.insert(initform);
        }
    } else if (!exact) {
        for (const QString& spelling : Spellings(query)) {
            dictionary.VisitPrefix(spelling, [&](int32_t, int32_t initform) {
                lemmas.insert(initform);
                return true;
            });
        }
    }
    std::vector<bool> answers(corpus.vocabulary.size());
    for (size_t v = 0; v < corpus.vocabulary.size(); ++v) {
        const Vocable& vocable = corpus.vocabulary[v];
        if (prefix && (exact || !vocable.inDictionary))
            answers[v] = vocable.folded.startsWith(folded);
        else if (prefix)
            answers[v] = lemmas.count(vocable.initform) > 0;
        else if (exact || !vocable.inDictionary)
            answers[v] = vocable.folded == folded && (exact || lemmas.empty());
        else
            answers[v] = lemmas.count(vocable.initform) > 0;
    }
    return answers;
}

struct Query {
    QString line;
    QString first;
    QString second; // empty for one-word classes
    bool prefix = false;
    bool secondPrefix = false;
    int gap = 0; // words allowed between the two of a phrase
    bool minus = false;
    bool anywhere = false; // the two words anywhere in the sentence
};

// The sentence ids the oracle says a query finds.
std::vector<int32_t> Expected(
    const Corpus& corpus, const WordLookup& dictionary, const Query& query, bool exact)
{
    const std::vector<bool> a = Answers(corpus, dictionary, query.first, query.prefix, exact);
    std::vector<bool> b;
    if (!query.second.isEmpty())
        b = Answers(corpus, dictionary, query.second, query.secondPrefix, exact);
    const auto any = [](const std::vector<int32_t>& words, const std::vector<bool>& answers) {
        return std::any_of(words.begin(), words.end(), [&](int32_t w) { return answers[size_t(w)]; });
    };
    std::vector<int32_t> found;
    for (size_t s = 0; s < corpus.ids.size(); ++s) {
        const std::vector<int32_t>& words = corpus.words[s];
        bool hit = false;
        if (query.second.isEmpty()) {
            hit = any(words, a);
        } else if (query.minus) {
            hit = any(words, a) && !any(words, b);
        } else if (query.anywhere) {
            hit = any(words, a) && any(words, b);
        } else {
            for (size_t i = 0; i < words.size() && !hit; ++i) {
                for (size_t j = i + 1; j < words.size() && j <= i + 1 + size_t(query.gap) && !hit; ++j)
                    hit = a[size_t(words[i])] && b[size_t(words[j])];
            }
        }
        if (hit)
            found.push_back(corpus.ids[s]);
    }
    return found;
}

// Everything the search job finds for a line.
std::vector<int32_t> Searched(const QString& database, const WordLookup& dictionary, const QString& line,
    bool exact, int prefixLeapsFrom = DO_SEARCH::kPrefixLeapsFrom)
{
    struct Steps : SearchSteps {
        std::vector<int32_t> hits;
        void ReportFailure(const QString& message) override
        {
            std::fprintf(stderr, "%s\n", message.toUtf8().constData());
        }
        void Append(const QList<SearchFragment>& fragments) override
        {
            for (const SearchFragment& fragment : fragments)
                hits.push_back(fragment.hitSentenceId);
        }
        void Finish(int32_t, int32_t) override { }
    } steps;
    SearchRequest request;
    request.databases = { database };
    request.query_lines = { line };
    request.options.limit = 1000000;
    request.options.exact = exact;
    SearchShared shared;
    static WORDS_EXCLUDER excluder;
    DO_SEARCH job(request, shared, dictionary, excluder, steps);
    job.SetPrefixLeapsFrom(prefixLeapsFrom);
    job.RunOnCallingThread();
    std::sort(steps.hits.begin(), steps.hits.end());
    return steps.hits;
}

// A word a query line can name as it is: no syntax characters in it.
bool Nameable(const QString& word)
{
    return !word.startsWith(u'-') && !word.contains(u'*') && !word.contains(u'~') && !word.contains(u'"');
}

class Sampler {
public:
    Sampler(const Corpus& corpus, uint32_t seed)
        : corpus_(corpus)
        , random_(seed)
    {
    }

    bool Make(const QString& kind, Query& query)
    {
        if (kind == QLatin1String("unknown")) {
            const auto& words = Sentence(1);
            const Vocable& v = corpus_.vocabulary[size_t(words[Pick(words.size())])];
            query = Query();
            query.line = query.first = v.word;
            return !v.inDictionary && Nameable(v.word);
        }
        if (kind == QLatin1String("prefix")) {
            const auto& words = Sentence(1);
            const QString& word = Word(words[Pick(words.size())]);
            query = Query();
            query.first = word.left(4);
            query.line = query.first + u'*';
            query.prefix = true;
            return word.size() >= 5
                && std::all_of(word.begin(), word.begin() + 4, [](QChar c) { return c.isLetter(); });
        }
        const auto prefixOf = [](const QString& word) {
            return word.size() >= 5 && std::all_of(word.begin(), word.begin() + 4, [](QChar c) { return c.isLetter(); });
        };
        if (kind == QLatin1String("pfx-word") || kind == QLatin1String("word-pfx")) {
            const auto& words = Sentence(2);
            const size_t i = Pick(words.size());
            const size_t j = Pick(words.size());
            const bool minus = kind == QLatin1String("word-pfx");
            const auto& other = minus ? Sentence(1) : words;
            const QString& fromPrefix = Word(other[minus ? Pick(other.size()) : i]);
            query = Query();
            query.anywhere = !minus;
            query.minus = minus;
            const QString prefix = fromPrefix.left(4);
            query.first = minus ? Word(words[j]) : prefix;
            query.second = minus ? prefix : Word(words[j]);
            query.prefix = !minus;
            query.secondPrefix = minus;
            query.line = minus ? query.first + QStringLiteral(" -") + prefix + u'*' : prefix + QStringLiteral("* ") + query.second;
            const QString& word = minus ? query.first : query.second;
            return i != j && prefixOf(fromPrefix) && Nameable(word) && !Folded(word).startsWith(Folded(prefix));
        }
        const auto& words = Sentence(2);
        const size_t i = Pick(words.size() - 1);
        if (kind == QLatin1String("minus")) {
            const auto& other = Sentence(1);
            query = Query();
            query.first = Word(words[i]);
            query.second = Word(other[Pick(other.size())]);
            query.minus = true;
            query.line = query.first + QStringLiteral(" -") + query.second;
            return Nameable(query.first) && Nameable(query.second)
                && Folded(query.first) != Folded(query.second);
        }
        const bool phrase = kind == QLatin1String("phrase");
        const size_t j = phrase ? i + 1 : std::min(words.size() - 1, i + 1 + Pick(4));
        query = Query();
        query.first = Word(words[i]);
        query.second = Word(words[j]);
        query.gap = phrase ? 0 : 3;
        query.line = QStringLiteral("\"%1 %2\"").arg(query.first, query.second);
        if (!phrase)
            query.line += QStringLiteral("~3");
        return Nameable(query.first) && Nameable(query.second);
    }

private:
    size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
    const QString& Word(int32_t w) const { return corpus_.vocabulary[size_t(w)].word; }
    const std::vector<int32_t>& Sentence(size_t minWords)
    {
        for (;;) {
            const auto& words = corpus_.words[Pick(corpus_.words.size())];
            if (words.size() >= minWords)
                return words;
        }
    }

    const Corpus& corpus_;
    std::mt19937 random_;
};

struct Tally {
    int queries = 0;
    int64_t expected = 0;
    int64_t returned = 0;
    int64_t right = 0;
    int waysDiffer = 0; // prefix lines found otherwise when asking for each word
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    int perClass = 40;
    uint32_t seed = 20261215;
    while (arguments.size() > 2 && arguments.front().startsWith(QLatin1String("--"))) {
        const QString option = arguments.takeFirst();
        const QString value = arguments.takeFirst();
        if (option == QLatin1String("--queries"))
            perClass = value.toInt();
        else if (option == QLatin1String("--seed"))
            seed = value.toUInt();
    }
    if (arguments.size() != 1 || perClass <= 0) {
        std::fprintf(stderr, "usage: search_oracle [--queries N] [--seed S] DATABASE\n");
        return 2;
    }
    const QString database = arguments.front();
    FormsDbLookup dictionary;
    if (const Status opened
        = dictionary.Open(QDir(app.applicationDirPath()).filePath(QStringLiteral("forms.db")));
        !opened.ok()) {
        std::fprintf(stderr, "%s\n", opened.message().toUtf8().constData());
        return 3;
    }
    Corpus corpus;
    if (!ReadCorpus(database, dictionary, corpus)) {
        std::fprintf(stderr, "no sentences in %s\n", database.toUtf8().constData());
        return 1;
    }
    std::printf("%zu sentences, %zu distinct words, %d queries per class and mode, seed %u\n",
        corpus.ids.size(), corpus.vocabulary.size(), perClass, seed);
    std::printf("%-8s %-5s %7s %9s %9s %9s %8s %9s\n", "class", "mode", "queries", "expected", "returned",
        "right", "recall", "precision");
    Sampler sampler(corpus, seed);
    bool allGood = true;
    for (const char* kind : { "unknown", "phrase", "near", "minus", "prefix", "pfx-word", "word-pfx" }) {
        for (const bool exact : { true, false }) {
            Tally tally;
            while (tally.queries < perClass) {
                Query query;
                if (!sampler.Make(QString::fromLatin1(kind), query))
                    continue;
                const std::vector<int32_t> expected = Expected(corpus, dictionary, query, exact);
                const std::vector<int32_t> found = Searched(database, dictionary, query.line, exact);
                std::vector<int32_t> both;
                std::set_intersection(
                    expected.begin(), expected.end(), found.begin(), found.end(), std::back_inserter(both));
                ++tally.queries;
                tally.expected += int64_t(expected.size());
                tally.returned += int64_t(found.size());
                tally.right += int64_t(both.size());
                if ((query.prefix || query.secondPrefix)
                    && Searched(database, dictionary, query.line, exact, INT_MAX) != found) {
                    ++tally.waysDiffer;
                    std::fprintf(stderr, "%s %s: asking for each word finds otherwise\n",
                        exact ? "exact" : "any", query.line.toUtf8().constData());
                }
                if (both.size() != expected.size() || both.size() != found.size())
                    std::fprintf(stderr, "%s %s %s: expected %zu, found %zu, right %zu\n", kind,
                        exact ? "exact" : "any", query.line.toUtf8().constData(), expected.size(),
                        found.size(), both.size());
            }
            const double recall = tally.expected ? double(tally.right) / double(tally.expected) : 1.0;
            const double precision = tally.returned ? double(tally.right) / double(tally.returned) : 1.0;
            allGood = allGood && recall >= 0.99 && precision >= 0.99 && tally.waysDiffer == 0;
            std::printf("%-8s %-5s %7d %9lld %9lld %9lld %8.4f %9.4f\n", kind, exact ? "exact" : "any",
                tally.queries, static_cast<long long>(tally.expected), static_cast<long long>(tally.returned),
                static_cast<long long>(tally.right), recall, precision);
            if (QString::fromLatin1(kind).contains(QLatin1String("pfx")) || QLatin1String(kind) == QLatin1String("prefix"))
                std::printf("%-8s %-5s %d lines where asking for each word finds otherwise than leaps\n",
                    kind, exact ? "exact" : "any", tally.waysDiffer);
        }
    }
    return allGood ? 0 : 1;
}
