// How well search finds a word, measured on sentences lemmatised by hand
// (Universal Dependencies CoNLL-U files), for one or more forms.db files in
// one run, so that two dictionaries can be compared like with like.
//
//   gold_search [--gold DIR] [--lemmas REFERENCE.db] [--misses N] FORMS.db [FORMS.db ...]
//
// The way the program works, in-process: every "# text" line is lower-cased
// and cut with SplitWords (limit 20), and each word's Find gives the form id
// and initial-form id an indexing run would store. Then each gold lemma is
// searched as a user would type it (lower-cased, ё kept as the annotators
// wrote it): Find on the lemma, and the sentences holding a word with the same
// initial-form id (any form) or the same form id (exact form).
//
// Counted against: the sentences whose tokens carry that lemma (lower-cased).
// A lemma counts when SplitWords leaves it one word and it holds a Cyrillic
// letter (punctuation, numbers and Latin names are no business of a Russian
// dictionary). A lemma the dictionary does not know finds nothing.
// Recall = found gold sentences / gold sentences; precision = found gold
// sentences / found sentences; both summed over all lemmas.
//
// With --lemmas, a second count takes only the gold lemmas that are words of
// the dictionary: the initial form of some lexeme (a row that is its own
// initial form) in REFERENCE.db, a forms.db that holds every (lexeme, form)
// row (content version 1). That leaves out lemmas the annotators chose where
// the dictionary sees a form of another word (во, со, лет, г, е …), which no
// choice of rows can find alike.
#include "dictionary/LOAD_WORDS_FORMS.h"
#include "dictionary/WORDS_CHECKER.h"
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
    QStringList lemmas; // lower case, one per token
};

struct Arguments {
    QString gold = QStringLiteral(STROFALIN_GOLD_DIR);
    int misses = 0;
    QString lemmaReference;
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
                && !fields[0].contains(QLatin1Char('.')))
                current.lemmas << LowerCase(fields[2]);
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

// The initial forms of a forms.db that holds every (lexeme, form) row.
QSet<QString> InitialForms(const QString& path)
{
    WORDS_CHECKER dictionary;
    DictionarySizes sizes;
    LOAD_WORDS_FORMS loader(dictionary, sizes, path, nullptr);
    loader.start();
    loader.wait();
    QSet<QString> initialForms;
    for (int32_t i = 0; i < dictionary.count; ++i)
        if (dictionary.ids[i] == dictionary.initform_ids[i])
            initialForms.insert(dictionary.WordAt(i).toString());
    return initialForms;
}

struct Index {
    QHash<int32_t, std::set<int>> byInitform;
    QHash<int32_t, std::set<int>> byForm;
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
            }
        }
    }
    return index;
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

struct Miss {
    int64_t missed;
    int64_t extra;
    QString lemma;
};

void Measure(const QString& formsPath, const std::vector<Sentence>& sentences,
    const std::map<QString, std::set<int>>& gold, const QSet<QString>& dictionaryLemmas, int showMisses)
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
    Tally anyForm;
    Tally exactForm;
    Tally anyFormOfWords; // the gold lemmas that are dictionary words
    Tally exactFormOfWords;
    int64_t unknown = 0;
    std::vector<Miss> misses;
    for (const auto& [lemma, goldSet] : gold) {
        int32_t id = 0;
        int32_t initformId = 0;
        const bool known = dictionary.Find(lemma, id, initformId);
        unknown += known ? 0 : 1;
        const auto any = known ? index.byInitform.constFind(initformId) : index.byInitform.cend();
        const auto exact = known ? index.byForm.constFind(id) : index.byForm.cend();
        const std::set<int>* anySet = any == index.byInitform.cend() ? nullptr : &*any;
        const std::set<int>* exactSet = exact == index.byForm.cend() ? nullptr : &*exact;
        anyForm.Add(goldSet, anySet);
        exactForm.Add(goldSet, exactSet);
        if (dictionaryLemmas.contains(lemma)) {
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
    std::printf("  any form:   recall %.4f  precision %.4f  (%lld found, %lld right)\n", anyForm.recall(),
        anyForm.precision(), (long long)anyForm.found, (long long)anyForm.hits);
    std::printf("  exact form: recall %.4f  precision %.4f  (%lld found, %lld right)\n", exactForm.recall(),
        exactForm.precision(), (long long)exactForm.found, (long long)exactForm.hits);
    if (!dictionaryLemmas.isEmpty()) {
        std::printf("  gold lemmas that are dictionary words (%lld lemma-sentences):\n",
            (long long)anyFormOfWords.gold);
        std::printf("  any form:   recall %.4f  precision %.4f  (%lld found, %lld right)\n",
            anyFormOfWords.recall(), anyFormOfWords.precision(), (long long)anyFormOfWords.found,
            (long long)anyFormOfWords.hits);
        std::printf("  exact form: recall %.4f  precision %.4f  (%lld found, %lld right)\n",
            exactFormOfWords.recall(), exactFormOfWords.precision(), (long long)exactFormOfWords.found,
            (long long)exactFormOfWords.hits);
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
    if (args.forms.isEmpty()) {
        std::fprintf(stderr, "usage: gold_search [--gold DIR] [--misses N] FORMS.db [FORMS.db ...]\n");
        return 2;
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
    const QSet<QString> dictionaryLemmas
        = args.lemmaReference.isEmpty() ? QSet<QString>() : InitialForms(args.lemmaReference);
    for (const QString& forms : args.forms)
        Measure(forms, sentences, gold, dictionaryLemmas, args.misses);
    return 0;
}
