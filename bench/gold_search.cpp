// How well search finds a word, measured on sentences lemmatised by hand
// (Universal Dependencies CoNLL-U files), for one or more forms.db files in
// one run, so that two dictionaries can be compared like with like.
//
//   gold_search [--gold DIR] [--lemmas REFERENCE.db] [--misses N] [--dump FILE]
//               FORMS.db [FORMS.db ...]
//
// The way the program works, in-process: every "# text" line is lower-cased
// and cut with SplitWords (limit 20), and each word's Find gives the form id
// and initial-form id an indexing run would store. Then each gold lemma is
// searched as a user would type it (lower-cased, ё kept as the annotators
// wrote it) and as the search takes it: the form ids (exact form) or the
// initial-form ids (any form) of every spelling of the lemma with ё and е
// either way, and the sentences holding a word with one of them; a word the
// dictionary lacks is stored and searched as itself (ё and е alike again).
//
// Counted against: the sentences whose tokens carry that lemma (lower-cased).
// A lemma counts when SplitWords leaves it one word and it holds a Cyrillic
// letter (punctuation, numbers and Latin names are no business of a Russian
// dictionary). A lemma the dictionary does not know finds the sentences that
// hold it written so.
// Recall = found gold sentences / gold sentences; precision = found gold
// sentences / found sentences; both summed over all lemmas.
//
// REFERENCE.db is a forms.db that holds every (lexeme, form) row, made by
// "make-forms-db --every-row". With it two more counts follow the first:
//  - the gold lemmas that are words of the dictionary: the initial form of
//    some lexeme (a row that is its own initial form). That leaves out lemmas
//    the annotators chose where the dictionary sees a form of another word
//    (во, со, лет, г, е …), which no choice of rows can find alike.
//  - like with like: the rules at CountLikeWithLike, which also read ё as е
//    and leave out the tokens whose form the dictionary lists under no word
//    with the annotators' lemma (того annotated то, больше annotated много).
//    The first two counts are always printed beside it, so nothing is hidden.
//
// --misses N lists the N lemmas most missed and most found wrongly (any form);
// --dump FILE writes every lemma's misses and false hits (see DumpLemmas).
#include "dictionary/LOAD_WORDS_FORMS.h"
#include "dictionary/WORDS_CHECKER.h"
#include "dictionary/WordLookup.h"
#include "search/QueryTerms.h"
#include "text/LowerCase.h"
#include "text/Segmentation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

namespace {

struct Sentence {
    QString text;
    QStringList forms; // lower case, one per token
    QStringList lemmas; // lower case, one per token
};

struct Arguments {
    QString gold = QStringLiteral(STROFALIN_GOLD_DIR);
    int misses = 0;
    QString lemmaReference;
    QString dump;
    QStringList forms;
};

Arguments ParseArguments(const QStringList& arguments)
{
    Arguments result;
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--gold") && i + 1 < arguments.size())
            result.gold = arguments[++i];
        else if (arguments[i] == QLatin1String("--lemmas") && i + 1 < arguments.size())
            result.lemmaReference = arguments[++i];
        else if (arguments[i] == QLatin1String("--misses") && i + 1 < arguments.size())
            result.misses = arguments[++i].toInt();
        else if (arguments[i] == QLatin1String("--dump") && i + 1 < arguments.size())
            result.dump = arguments[++i];
        else
            result.forms << arguments[i];
    }
    return result;
}

// Token lines: ID, FORM, LEMMA, ...; ranges (1-2) and empty nodes (1.1) are skipped.
void ReadConllu(const QString& path, std::vector<Sentence>& sentences)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    Sentence current;
    const auto flush = [&] {
        if (!current.text.isEmpty())
            sentences.push_back(current);
        current = {};
    };
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty()) {
            flush();
        } else if (line.startsWith(QLatin1String("# text = "))) {
            current.text = line.mid(9);
        } else if (!line.startsWith(QLatin1Char('#'))) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            if (fields.size() > 2 && !fields[0].contains(QLatin1Char('-'))
                && !fields[0].contains(QLatin1Char('.'))) {
                current.forms << LowerCase(fields[1]);
                current.lemmas << LowerCase(fields[2]);
            }
        }
    }
    flush();
}

bool HasCyrillic(const QString& word)
{
    return std::any_of(
        word.begin(), word.end(), [](QChar c) { return c.unicode() >= 0x0400 && c.unicode() <= 0x04FF; });
}

// The gold lemmas a user could type as one word, with their sentences.
std::map<QString, std::set<int>> GoldLemmas(const std::vector<Sentence>& sentences)
{
    std::map<QString, std::set<int>> gold;
    for (int s = 0; s < int(sentences.size()); ++s) {
        for (const QString& lemma : sentences[s].lemmas) {
            QStringList words;
            SplitWords(lemma, words, kMaxWordLength);
            if (words.size() == 1 && words[0] == lemma && HasCyrillic(lemma))
                gold[lemma].insert(s);
        }
    }
    return gold;
}

QString FoldYo(QString word)
{
    return word.replace(QChar(u'ё'), QChar(u'е'));
}

// What a forms.db that holds every (lexeme, form) row says about the gold:
// its headwords (rows that are their own initial form), and the headwords
// under which it lists each written form of the gold tokens, ё read as е.
struct Reference {
    QSet<QString> headwords;
    QSet<QString> foldedHeadwords;
    QHash<QString, QSet<QString>> foldedHeadwordsOfForm;

    bool empty() const { return headwords.isEmpty(); }
    // The dictionary can give the token the annotators' lemma.
    bool Lists(const QString& form, const QString& foldedLemma) const
    {
        const auto it = foldedHeadwordsOfForm.constFind(form);
        return it != foldedHeadwordsOfForm.cend() && it->contains(foldedLemma);
    }
};

Reference ReadReference(const QString& path, const std::vector<Sentence>& sentences)
{
    WORDS_CHECKER dictionary;
    DictionarySizes sizes;
    LOAD_WORDS_FORMS loader(dictionary, sizes, path, nullptr);
    loader.start();
    loader.wait();
    QSet<QString> forms;
    for (const Sentence& sentence : sentences)
        for (const QString& form : sentence.forms)
            forms.insert(form);
    Reference reference;
    QHash<int32_t, QString> headwordOfId;
    for (int32_t i = 0; i < dictionary.count; ++i) {
        if (dictionary.ids[i] != dictionary.initform_ids[i])
            continue;
        const QString word = dictionary.WordAt(i).toString();
        reference.headwords.insert(word);
        reference.foldedHeadwords.insert(FoldYo(word));
        headwordOfId.insert(dictionary.ids[i], word);
    }
    for (int32_t i = 0; i < dictionary.count; ++i) {
        const QString word = dictionary.WordAt(i).toString();
        if (forms.contains(word))
            reference.foldedHeadwordsOfForm[word].insert(
                FoldYo(headwordOfId.value(dictionary.initform_ids[i])));
    }
    return reference;
}

struct Index {
    QHash<int32_t, std::set<int>> byInitform;
    QHash<int32_t, std::set<int>> byForm;
    QHash<QString, std::set<int>> byUnknown; // words outside the dictionary, ё made е
};

Index IndexSentences(const WORDS_CHECKER& dictionary, const std::vector<Sentence>& sentences)
{
    Index index;
    for (int s = 0; s < int(sentences.size()); ++s) {
        QStringList words;
        SplitWords(LowerCase(sentences[s].text), words, kMaxWordLength);
        for (const QString& word : words) {
            int32_t id = 0;
            int32_t initformId = 0;
            if (dictionary.Find(word, id, initformId)) {
                index.byInitform[initformId].insert(s);
                index.byForm[id].insert(s);
            } else {
                index.byUnknown[YoFolded(word)].insert(s);
            }
        }
    }
    return index;
}

// The sentences the search finds for a typed word: those holding a word with
// one of its ids (see DictionaryIds), and those holding it as a word outside
// the dictionary.
std::set<int> SearchedSentences(const WordLookup& lookup, const Index& index, const QString& word, bool exact)
{
    const QueryTerm term { word, false };
    const TermIds ids = DictionaryIds(lookup, term, exact);
    const auto& byId = exact ? index.byForm : index.byInitform;
    std::set<int> found;
    for (const int32_t id : ids.ids) {
        if (const auto it = byId.constFind(id); it != byId.cend())
            found.insert(it->begin(), it->end());
    }
    if (const auto it = index.byUnknown.constFind(YoFolded(word)); it != index.byUnknown.cend())
        found.insert(it->begin(), it->end());
    return found;
}

struct Tally {
    int64_t gold = 0;
    int64_t found = 0;
    int64_t hits = 0;
    void Add(const std::set<int>& goldSet, const std::set<int>* foundSet)
    {
        gold += int64_t(goldSet.size());
        if (!foundSet)
            return;
        found += int64_t(foundSet->size());
        for (const int s : *foundSet)
            hits += goldSet.count(s);
    }
    double recall() const { return gold ? double(hits) / double(gold) : 0; }
    double precision() const { return found ? double(hits) / double(found) : 0; }
};

// Every lemma's search in detail, one tab-separated line each, for studying
// the misses and false hits by hand:
//   L lemma headword-found gold found right
//   X lemma sentence word=its-gold-lemmas ...   (a sentence found wrongly)
//   M lemma sentence word>headword ...          (a gold sentence missed)
// A headword is the word of the initial-form row that Find leads to; "?" for
// a word the dictionary lacks.
void DumpLemmas(const WORDS_CHECKER& dictionary, const Index& index, const std::vector<Sentence>& sentences,
    const std::map<QString, std::set<int>>& gold, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    QTextStream out(&file);
    QHash<int32_t, QString> wordOfId;
    for (int32_t i = 0; i < dictionary.count; ++i)
        wordOfId.insert(dictionary.ids[i], dictionary.WordAt(i).toString());
    const auto headword = [&](const QString& word) {
        int32_t id = 0;
        int32_t initformId = 0;
        return dictionary.Find(word, id, initformId) ? wordOfId.value(initformId) : QStringLiteral("?");
    };
    const auto initformOf = [&](const QString& word) {
        int32_t id = 0;
        int32_t initformId = 0;
        return dictionary.Find(word, id, initformId) ? initformId : 0;
    };
    for (const auto& [lemma, goldSet] : gold) {
        const int32_t initformId = initformOf(lemma);
        const auto any = index.byInitform.constFind(initformId);
        const std::set<int> found = initformId && any != index.byInitform.cend() ? *any : std::set<int>();
        int64_t right = 0;
        for (const int s : found)
            right += goldSet.count(s);
        out << "L\t" << lemma << '\t' << headword(lemma) << '\t' << goldSet.size() << '\t' << found.size()
            << '\t' << right << '\n';
        for (const int s : found) {
            if (goldSet.count(s))
                continue;
            out << "X\t" << lemma << '\t' << s;
            const Sentence& sentence = sentences[size_t(s)];
            for (int t = 0; t < sentence.forms.size(); ++t)
                if (initformOf(sentence.forms[t]) == initformId)
                    out << '\t' << sentence.forms[t] << '=' << sentence.lemmas[t];
            out << '\n';
        }
        for (const int s : goldSet) {
            if (found.count(s))
                continue;
            out << "M\t" << lemma << '\t' << s;
            const Sentence& sentence = sentences[size_t(s)];
            for (int t = 0; t < sentence.forms.size(); ++t)
                if (sentence.lemmas[t] == lemma)
                    out << '\t' << sentence.forms[t] << '>' << headword(sentence.forms[t]);
            out << '\n';
        }
    }
}

// Like with like. The annotators follow the conventions of Universal
// Dependencies, the dictionary those of OpenCorpora; where the two name a
// word differently, no choice of rows can agree with the gold. This count
// leaves exactly such cases out, by three rules:
//  1. ё is read as е in lemmas: lemmas that differ only so are one lemma
//     (typed with ё where the gold writes one), as the dictionary holds every
//     ё-form under its е-spelling too.
//  2. Only lemmas that are headwords of the reference are typed: the
//     annotators' во, со, лет, г are forms of в, с, год to the dictionary.
//  3. A token whose form the reference lists under no headword equal to its
//     lemma (того annotated то, больше annotated много, привело annotated
//     приводить, an ordinal annotated as itself where the dictionary puts it
//     under the cardinal) is no gold sentence for its lemma, and finding it
//     for another lemma is not counted against the search.
// A sentence found without any token that the search's ids match (the gold
// tokenises differently) stays counted as found.
struct TokenIds {
    QString foldedLemma;
    bool listed = false; // the reference lists the form under its lemma
    int32_t id = 0;
    int32_t initformId = 0;
};

struct LikeWithLike {
    Tally anyForm;
    Tally exactForm;
    int64_t lemmas = 0;
    int64_t notHeadwords = 0;
    int64_t onlyUnlisted = 0;
    int64_t unlistedTokens = 0;
};

std::vector<std::vector<TokenIds>> IdsOfTokens(const WORDS_CHECKER& dictionary,
    const std::vector<Sentence>& sentences, const Reference& reference, int64_t& unlisted)
{
    std::vector<std::vector<TokenIds>> tokens(sentences.size());
    for (size_t s = 0; s < sentences.size(); ++s) {
        for (int t = 0; t < sentences[s].forms.size(); ++t) {
            TokenIds ids;
            ids.foldedLemma = FoldYo(sentences[s].lemmas[t]);
            ids.listed = reference.Lists(sentences[s].forms[t], ids.foldedLemma);
            unlisted += ids.listed || !HasCyrillic(ids.foldedLemma) ? 0 : 1;
            dictionary.Find(sentences[s].forms[t], ids.id, ids.initformId);
            tokens[s].push_back(ids);
        }
    }
    return tokens;
}

// The gold lemmas merged by rule 1, each with the spelling to type.
std::map<QString, QString> FoldedLemmas(const std::map<QString, std::set<int>>& gold)
{
    std::map<QString, QString> typed;
    for (const auto& [lemma, sentences] : gold) {
        QString& spelling = typed[FoldYo(lemma)];
        if (spelling.isEmpty() || lemma.contains(QChar(u'ё')))
            spelling = lemma;
    }
    return typed;
}

LikeWithLike CountLikeWithLike(const WORDS_CHECKER& dictionary, const Index& index,
    const std::vector<Sentence>& sentences, const std::map<QString, std::set<int>>& gold,
    const Reference& reference)
{
    LikeWithLike count;
    const auto tokens = IdsOfTokens(dictionary, sentences, reference, count.unlistedTokens);
    QHash<QString, std::set<int>> listedGold;
    for (size_t s = 0; s < tokens.size(); ++s)
        for (const TokenIds& token : tokens[s])
            if (token.listed)
                listedGold[token.foldedLemma].insert(int(s));
    for (const auto& [folded, typed] : FoldedLemmas(gold)) {
        if (!reference.foldedHeadwords.contains(folded)) {
            ++count.notHeadwords;
            continue;
        }
        const std::set<int> goldSet = listedGold.value(folded);
        if (goldSet.empty()) {
            ++count.onlyUnlisted;
            continue;
        }
        ++count.lemmas;
        int32_t id = 0;
        int32_t initformId = 0;
        const bool known = dictionary.Find(typed, id, initformId);
        const auto countable = [&](const QHash<int32_t, std::set<int>>& byId, auto matches) {
            std::set<int> found;
            const auto it = known ? byId.constFind(matches.target) : byId.cend();
            if (it == byId.cend())
                return found;
            for (const int s : *it) {
                bool matched = false;
                bool listed = false;
                for (const TokenIds& token : tokens[size_t(s)]) {
                    if (matches(token)) {
                        matched = true;
                        listed = listed || token.listed;
                    }
                }
                if (goldSet.count(s) || !matched || listed)
                    found.insert(s);
            }
            return found;
        };
        struct ByInitform {
            int32_t target;
            bool operator()(const TokenIds& t) const { return t.initformId == target; }
        };
        struct ByForm {
            int32_t target;
            bool operator()(const TokenIds& t) const { return t.id == target; }
        };
        const std::set<int> any = countable(index.byInitform, ByInitform { initformId });
        const std::set<int> exact = countable(index.byForm, ByForm { id });
        count.anyForm.Add(goldSet, &any);
        count.exactForm.Add(goldSet, &exact);
    }
    return count;
}

void PrintTally(const char* title, const Tally& tally)
{
    std::printf("  %s recall %.4f  precision %.4f  (%lld found, %lld right)\n", title, tally.recall(),
        tally.precision(), (long long)tally.found, (long long)tally.hits);
}

struct Miss {
    int64_t missed;
    int64_t extra;
    QString lemma;
};

void Measure(const QString& formsPath, const std::vector<Sentence>& sentences,
    const std::map<QString, std::set<int>>& gold, const Reference& reference, int showMisses,
    const QString& dumpPath)
{
    WORDS_CHECKER dictionary;
    DictionarySizes sizes;
    LOAD_WORDS_FORMS loader(dictionary, sizes, formsPath, nullptr);
    loader.start();
    loader.wait();
    if (!loader.outcome().ok()) {
        std::printf("%s: %s\n", qPrintable(formsPath), qPrintable(loader.outcome().message()));
        return;
    }
    const Index index = IndexSentences(dictionary, sentences);
    if (!dumpPath.isEmpty())
        DumpLemmas(dictionary, index, sentences, gold, dumpPath);
    Tally anyForm;
    Tally exactForm;
    Tally anyFormOfWords; // the gold lemmas that are dictionary words
    Tally exactFormOfWords;
    int64_t unknown = 0;
    std::vector<Miss> misses;
    const WordLookup& lookup = dictionary;
    for (const auto& [lemma, goldSet] : gold) {
        int32_t id = 0;
        int32_t initformId = 0;
        unknown += dictionary.Find(lemma, id, initformId) ? 0 : 1;
        const std::set<int> anyFound = SearchedSentences(lookup, index, lemma, false);
        const std::set<int> exactFound = SearchedSentences(lookup, index, lemma, true);
        const std::set<int>* anySet = &anyFound;
        const std::set<int>* exactSet = &exactFound;
        anyForm.Add(goldSet, anySet);
        exactForm.Add(goldSet, exactSet);
        if (reference.headwords.contains(lemma)) {
            anyFormOfWords.Add(goldSet, anySet);
            exactFormOfWords.Add(goldSet, exactSet);
        }
        if (showMisses > 0) {
            Tally one;
            one.Add(goldSet, anySet);
            misses.push_back({ one.gold - one.hits, one.found - one.hits, lemma });
        }
    }
    std::printf("%s: %d entries; %zu lemmas (%lld unknown), %lld lemma-sentences\n", qPrintable(formsPath),
        dictionary.count, gold.size(), (long long)unknown, (long long)anyForm.gold);
    PrintTally("any form:  ", anyForm);
    PrintTally("exact form:", exactForm);
    if (!reference.empty()) {
        std::printf("  gold lemmas that are dictionary words (%lld lemma-sentences):\n",
            (long long)anyFormOfWords.gold);
        PrintTally("any form:  ", anyFormOfWords);
        PrintTally("exact form:", exactFormOfWords);
        const LikeWithLike like = CountLikeWithLike(dictionary, index, sentences, gold, reference);
        std::printf(
            "  like with like (ё as е, headwords only, tokens the dictionary lists under their lemma): "
            "%lld lemmas, %lld lemma-sentences; left out %lld lemmas that are no headword, %lld "
            "whose every token is unlisted, %lld unlisted tokens\n",
            (long long)like.lemmas, (long long)like.anyForm.gold, (long long)like.notHeadwords,
            (long long)like.onlyUnlisted, (long long)like.unlistedTokens);
        PrintTally("any form:  ", like.anyForm);
        PrintTally("exact form:", like.exactForm);
    }
    if (showMisses <= 0)
        return;
    const auto show = [&](const char* title, auto key) {
        std::sort(
            misses.begin(), misses.end(), [&](const Miss& a, const Miss& b) { return key(a) > key(b); });
        std::printf("  %s:", title);
        for (int i = 0; i < showMisses && i < int(misses.size()) && key(misses[i]) > 0; ++i)
            std::printf(" %s %lld,", qPrintable(misses[i].lemma), (long long)key(misses[i]));
        std::printf("\n");
    };
    show("most missed", [](const Miss& m) { return m.missed; });
    show("most found wrongly", [](const Miss& m) { return m.extra; });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("strofalin.dictionary.debug=false"));
    const Arguments args = ParseArguments(app.arguments());
    if (args.forms.isEmpty() || args.forms.contains(QLatin1String("--help"))) {
        std::fprintf(stderr,
            "usage: gold_search [--gold DIR] [--lemmas REFERENCE.db] [--misses N] [--dump FILE] FORMS.db "
            "[FORMS.db ...]\n"
            "  Searches every gold lemma of the CoNLL-U files in DIR as a user would type it and prints\n"
            "  recall and precision of any-form and exact-form search for each FORMS.db.\n"
            "  --lemmas REFERENCE.db: a forms.db with every (lexeme, form) row (make-forms-db --every-row);\n"
            "    adds the counts over the lemmas that are dictionary words, and like with like:\n"
            "    ё read as е in lemmas; only lemmas that are dictionary headwords; a token whose form the\n"
            "    dictionary lists under no word with its gold lemma (UD and OpenCorpora name it "
            "differently)\n"
            "    is neither a gold sentence nor a false hit. The counts by the older rules are printed too.\n"
            "  --misses N: the N lemmas most missed and most found wrongly.\n"
            "  --dump FILE: every lemma's searches, misses and false hits, one tab-separated line each.\n");
        return args.forms.isEmpty() ? 2 : 0;
    }
    std::vector<Sentence> sentences;
    const QDir dir(args.gold);
    for (const QString& name : dir.entryList({ QStringLiteral("*.conllu") }, QDir::Files, QDir::Name))
        ReadConllu(dir.filePath(name), sentences);
    if (sentences.empty()) {
        std::fprintf(stderr, "no sentences in %s\n", qPrintable(args.gold));
        return 1;
    }
    const auto gold = GoldLemmas(sentences);
    std::printf("%zu sentences from %s\n", sentences.size(), qPrintable(args.gold));
    const Reference reference
        = args.lemmaReference.isEmpty() ? Reference() : ReadReference(args.lemmaReference, sentences);
    for (const QString& forms : args.forms)
        Measure(forms, sentences, gold, reference, args.misses, args.dump);
    return 0;
}
