#include "search/MatchedWords.h"

#include "dictionary/WordLookup.h"
#include "search/QueryTerms.h"
#include "search/QueryTree.h"
#include "text/LowerCase.h"
#include "text/Segmentation.h"

#include <algorithm>
#include <vector>

QList<WordSpan> WordSpans(QStringView text, int maxLen)
{
    QList<WordSpan> spans;
    spans.reserve(text.size() / 6 + 1);
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && !IsWordSeparator(text[i]))
            continue;
        const qsizetype length = i - start;
        if (length > 0 && length <= maxLen)
            spans.append({ start, length });
        else if (length > maxLen && FoldWord(text.sliced(start, length)).size() <= maxLen)
            spans.append({ start, length }); // marks of print made it look longer
        start = i + 1;
    }
    return spans;
}

QList<MatchedWord> MatchedWords(
    const QString& sentence, const QString& queryLine, const WordLookup& dictionary, bool exact)
{
    return LineMatcher(ParseQueryLine(queryLine), dictionary, exact).Match(sentence);
}

LineMatcher::LineMatcher(const QueryTree& tree, const WordLookup& dictionary, bool exact)
    : dictionary_(dictionary)
    , exact_(exact)
{
    if (!tree.ok())
        return;
    bySpelling_ = !exact;
    for (const QueryClause& clause : tree.clauses) {
        if (clause.negated)
            continue;
        Clause& made = clauses_.emplace_back();
        made.phrase = clause.phrase;
        made.gap = clause.gap;
        for (const QueryTerm& term : clause.terms) {
            Term& matcher = made.terms.emplace_back();
            matcher.term = term;
            matcher.folded = YoFolded(term.text);
            // A prefix's ids wait for a word that needs them.
            if (!exact && !term.prefix) {
                MakeIds(matcher);
                std::vector<QStringView> spellings;
                matcher.spellingsListed = dictionary_.SpellingsOf(matcher.ids, spellings);
                matcher.spellings = QSet<QStringView>(spellings.cbegin(), spellings.cend());
            }
            if (term.prefix)
                prefixesLeft_ = true;
            else
                bySpelling_ = bySpelling_ && matcher.spellingsListed;
        }
    }
    prefixesLeft_ = prefixesLeft_ && bySpelling_;
    bySpelling_ = bySpelling_ && !prefixesLeft_;
}

void LineMatcher::MakeIds(const Term& term) const
{
    if (term.made)
        return;
    term.made = true;
    // A prefix's candidates are tens of thousands: marked, not listed and sorted.
    if (term.term.prefix)
        dictionary_.MarkPrefixIds(YoSpellings(term.term.text), true, term.bits);
    if (term.bits.tooWide || term.bits.count == 0 || term.bits.count > size_t(kMaxPrefixCandidates)) {
        term.bits = IdBits();
        term.ids = DictionaryIds(dictionary_, term.term, false).ids;
    }
}

const IdBits* LineMatcher::PrefixBits(const QString& text) const
{
    for (const Clause& clause : clauses_) {
        for (const Term& term : clause.terms) {
            if (exact_ || !term.term.prefix || term.term.text != text)
                continue;
            MakeIds(term);
            if (term.bits.count > 0)
                return &term.bits;
        }
    }
    return nullptr;
}

int32_t LineMatcher::InitformOf(QStringView word) const
{
    auto known = initforms_.constFind(word.toString());
    if (known == initforms_.cend()) {
        int32_t formId = 0;
        int32_t initformId = 0;
        known = initforms_.insert(
            word.toString(), dictionary_.Find(word, formId, initformId) ? initformId : kNotFound);
    }
    return *known;
}

namespace {

// Whether the word, ё read as е, is `folded` or, for a prefix, begins with
// it: YoFolded(word) compared, without making the copy.
bool SpelledAs(QStringView word, QStringView folded, bool prefix)
{
    if (prefix ? word.size() < folded.size() : word.size() != folded.size())
        return false;
    for (qsizetype i = 0; i < folded.size(); ++i) {
        const char16_t c = word[i].unicode();
        if ((c == u'ё' ? u'е' : c) != folded[i].unicode())
            return false;
    }
    return true;
}

} // namespace

bool LineMatcher::Matches(const Term& term, QStringView word, int32_t initform, const HeldPrefix& held) const
{
    const bool spelled = SpelledAs(word, term.folded, term.term.prefix);
    // In exact mode a word answers by its spelling; so does a word outside
    // the dictionary, which is its own only form.
    if (exact_)
        return spelled;
    // Any form, with the word's spellings: those of the dictionary give one
    // of its initial forms; a word spelled as the query's, and outside the
    // dictionary, is the only other.
    if (term.spellingsListed)
        return term.spellings.contains(word) || (spelled && InitformOf(word) == kNotFound);
    // A stored word that begins with the prefix has a held initial form (that
    // form begins so); any other answers when its initial form is held too.
    if (held.otherSpellings)
        return spelled || held.otherSpellings->contains(word);
    if (initform == kNotFound)
        return spelled;
    if (held.ids)
        return std::binary_search(held.ids->begin(), held.ids->end(), initform);
    MakeIds(term);
    return term.bits.count > 0 ? term.bits.Has(initform)
                               : std::binary_search(term.ids.begin(), term.ids.end(), initform);
}

// Marks the words of a clause in `marked`: every word that answers a single
// term, or the words of a phrase where they stand as the phrase asks.
void LineMatcher::MarkClause(const Clause& clause, const QStringList& words,
    const std::vector<int32_t>& initforms, const std::vector<HeldPrefix>& held,
    std::vector<bool>& marked) const
{
    if (!clause.phrase) {
        for (size_t t = 0; t < clause.terms.size(); ++t) {
            const HeldPrefix heldPrefix = t < held.size() ? held[t] : HeldPrefix();
            for (qsizetype w = 0; w < words.size(); ++w) {
                if (!marked[size_t(w)]
                    && Matches(clause.terms[t], words[w],
                        initforms.empty() ? kNotFound : initforms[size_t(w)], heldPrefix))
                    marked[size_t(w)] = true;
            }
        }
        return;
    }
    std::vector<std::vector<int32_t>> positions(clause.terms.size());
    for (size_t t = 0; t < clause.terms.size(); ++t) {
        const Term& term = clause.terms[t];
        const HeldPrefix heldPrefix = t < held.size() ? held[t] : HeldPrefix();
        for (qsizetype w = 0; w < words.size(); ++w) {
            if (Matches(term, words[w], initforms.empty() ? kNotFound : initforms[size_t(w)], heldPrefix))
                positions[t].push_back(int32_t(w));
        }
    }
    std::vector<std::vector<int32_t>> used;
    if (!PhraseHolds(positions, clause.gap, &used))
        return;
    for (const auto& list : used) {
        for (const int32_t w : list)
            marked[size_t(w)] = true;
    }
}

bool LineMatcher::HeldBySpelling(const HeldPrefixes& held, std::vector<std::vector<HeldPrefix>>& kept) const
{
    for (size_t c = 0; c < clauses_.size(); ++c) {
        kept[c].clear();
        for (const Term& term : clauses_[c].terms) {
            HeldPrefix known;
            if (term.term.prefix && !(known = held(term.term.text)).otherSpellings)
                return false;
            kept[c].push_back(known);
        }
    }
    return true;
}

QList<MatchedWord> LineMatcher::Match(const QString& sentence, const StoredInitforms& stored,
    const HeldPrefixes& held, bool wholeSentences) const
{
    QList<MatchedWord> matched;
    if (clauses_.empty())
        return matched;
    // Lower-casing keeps the length, so the spans hold for the sentence as typed.
    const QString lower = LowerCase(sentence);
    const QList<WordSpan> spans = WordSpans(lower, kMaxWordLength);
    // A word without marks to fold is read in place: the words live no longer than `lower`.
    QStringList words;
    words.reserve(spans.size());
    for (const WordSpan& span : spans) {
        const QStringView word = QStringView(lower).sliced(span.position, span.length);
        words.append(HoldsPrintMark(word) ? FoldWord(word) : QString::fromRawData(word.data(), word.size()));
    }
    // Any-form mode: each word's initial form, as stored when the database
    // can tell it (no look-ups), otherwise from the dictionary; none where
    // the spellings tell.
    std::vector<std::vector<HeldPrefix>> kept(clauses_.size());
    const bool bySpelling = bySpelling_
        || (prefixesLeft_ && held && (wholeSentences || words.size() <= kWordWindow)
            && HeldBySpelling(held, kept));
    std::vector<int32_t> initforms;
    bool fromStore = false;
    if (!exact_ && !bySpelling) {
        if (stored && stored(words, initforms) && initforms.size() == size_t(words.size())) {
            fromStore = true;
            for (int32_t& id : initforms) {
                if (id < 0)
                    id = kNotFound; // stored as a word outside the dictionary
            }
        } else {
            initforms.clear();
            for (const QString& word : std::as_const(words))
                initforms.push_back(InitformOf(word));
        }
    }
    // The held ids stand for the initial forms only where those were read
    // from the database.
    for (size_t c = 0; !bySpelling && c < clauses_.size(); ++c) {
        kept[c].clear();
        for (const Term& term : clauses_[c].terms) {
            const bool readHeld = fromStore && held && term.term.prefix;
            kept[c].push_back({ readHeld ? held(term.term.text).ids : nullptr, nullptr });
        }
    }
    std::vector<bool> marked(size_t(words.size()), false);
    for (size_t c = 0; c < clauses_.size(); ++c)
        MarkClause(clauses_[c], words, initforms, kept[c], marked);
    for (qsizetype w = 0; w < spans.size(); ++w) {
        if (marked[size_t(w)])
            matched.append({ spans[w], sentence.sliced(spans[w].position, spans[w].length) });
    }
    return matched;
}
