#include "search/QueryTerms.h"

#include "dictionary/WordLookup.h"

#include <algorithm>
#include <bit>

namespace {

constexpr char16_t kYo = u'ё';
constexpr char16_t kYe = u'е';

// A common prefix has tens of thousands of forms, whose ids lie close
// together (a lexeme's forms are numbered in a row, lexemes in alphabetical
// order): marking them in a bit per id of their span sorts them several times
// faster than comparing. Few or scattered ids are sorted.
void SortUnique(std::vector<int32_t>& ids)
{
    constexpr size_t kMarkFrom = 4096;
    constexpr uint64_t kBitsPerId = 64; // the span a bit set may take, per id
    if (ids.size() >= kMarkFrom) {
        const auto [low, high] = std::minmax_element(ids.begin(), ids.end());
        const int64_t first = *low;
        const uint64_t span = uint64_t(int64_t(*high) - first) + 1;
        if (span <= ids.size() * kBitsPerId) {
            std::vector<uint64_t> bits(size_t((span + 63) / 64));
            for (const int32_t id : ids) {
                const uint64_t k = uint64_t(id - first);
                bits[size_t(k / 64)] |= uint64_t(1) << (k % 64);
            }
            ids.clear();
            for (size_t w = 0; w < bits.size(); ++w) {
                for (uint64_t word = bits[w]; word != 0; word &= word - 1)
                    ids.push_back(int32_t(first + int64_t(w * 64) + std::countr_zero(word)));
            }
            return;
        }
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

// Exact mode takes every spelling. Any-form mode already meets the other
// spellings through the lexeme (forms.db lists each ё form with е too), and a
// spelling of another lexeme (мел, мёл) must not join it: there the other
// spellings count only when the word as typed is no dictionary word.
void AddWordIds(const WordLookup& dictionary, const QString& word, bool exact, TermIds& found)
{
    if (int32_t id = 0, initformId = 0; !exact && dictionary.Find(word, id, initformId)) {
        found.inDictionary = true;
        found.ids.push_back(initformId);
        return;
    }
    for (const QString& spelling : YoSpellings(word)) {
        int32_t id = 0;
        int32_t initformId = 0;
        if (dictionary.Find(spelling, id, initformId)) {
            found.inDictionary = true;
            found.ids.push_back(exact ? id : initformId);
        }
    }
}

void AddPrefixIds(const WordLookup& dictionary, const QString& prefix, bool exact, TermIds& found)
{
    for (const QString& spelling : YoSpellings(prefix)) {
        dictionary.VisitPrefix(spelling, [&](int32_t id, int32_t initformId) {
            found.inDictionary = true;
            found.ids.push_back(exact ? id : initformId);
            if (found.ids.size() <= size_t(kMaxPrefixCandidates) * 2)
                return true;
            SortUnique(found.ids); // forms of one word share an initial form
            return found.ids.size() <= size_t(kMaxPrefixCandidates);
        });
    }
}

// Walks back from the last term: a position is kept when a kept position of
// the next term lies within reach after it.
void KeepChains(
    const std::vector<std::vector<int32_t>>& reached, int gap, std::vector<std::vector<int32_t>>& used)
{
    const size_t n = reached.size();
    used.assign(n, {});
    used[n - 1] = reached[n - 1];
    for (size_t k = n - 1; k-- > 0;) {
        for (const int32_t position : reached[k]) {
            const bool leads = std::any_of(used[k + 1].begin(), used[k + 1].end(),
                [&](int32_t next) { return next > position && next - position <= gap + 1; });
            if (leads)
                used[k].push_back(position);
        }
    }
}

} // namespace

QString YoFolded(QStringView word)
{
    QString folded = word.toString();
    folded.replace(QChar(kYo), QChar(kYe));
    return folded;
}

QStringList YoSpellings(const QString& word)
{
    const QString folded = YoFolded(word);
    std::vector<qsizetype> places;
    for (qsizetype i = 0; i < folded.size(); ++i) {
        if (folded[i] == kYe)
            places.push_back(i);
    }
    QStringList spellings { word };
    if (places.size() > 5) { // 2^6 = kMaxSpellings
        if (folded != word)
            spellings.append(folded);
        return spellings;
    }
    for (uint32_t mask = 0; mask < (1u << places.size()); ++mask) {
        QString spelling = folded;
        for (size_t bit = 0; bit < places.size(); ++bit) {
            if (mask & (1u << bit))
                spelling[places[bit]] = kYo;
        }
        if (spelling != word)
            spellings.append(spelling);
    }
    return spellings;
}

TermIds DictionaryIds(const WordLookup& dictionary, const QueryTerm& term, bool exact)
{
    TermIds found;
    if (term.prefix)
        AddPrefixIds(dictionary, term.text, exact, found);
    else
        AddWordIds(dictionary, term.text, exact, found);
    SortUnique(found.ids);
    if (found.ids.size() > size_t(kMaxPrefixCandidates)) {
        found.ids.resize(size_t(kMaxPrefixCandidates));
        found.capped = true;
    }
    return found;
}

bool IsDictionaryTerm(const WordLookup& dictionary, const QueryTerm& term)
{
    if (!term.prefix) {
        TermIds found;
        AddWordIds(dictionary, term.text, true, found);
        return found.inDictionary;
    }
    bool any = false;
    for (const QString& spelling : YoSpellings(term.text)) {
        dictionary.VisitPrefix(spelling, [&](int32_t, int32_t) {
            any = true;
            return false;
        });
    }
    return any;
}

bool PhraseHolds(
    const std::vector<std::vector<int32_t>>& positions, int gap, std::vector<std::vector<int32_t>>* used)
{
    if (positions.empty())
        return false;
    // reached[k]: the positions of term k that end a chain of terms 0..k.
    std::vector<std::vector<int32_t>> reached(positions.size());
    reached[0] = positions[0];
    for (size_t k = 1; k < positions.size(); ++k) {
        auto before = reached[k - 1].begin();
        for (const int32_t position : positions[k]) {
            // The nearest chain end before `position` reaches furthest.
            while (before != reached[k - 1].end() && *before < position)
                ++before;
            if (before != reached[k - 1].begin() && position - *(before - 1) <= gap + 1)
                reached[k].push_back(position);
        }
        if (reached[k].empty())
            return false;
    }
    if (reached.back().empty())
        return false;
    if (used)
        KeepChains(reached, gap, *used);
    return true;
}

QString PrefixCappedText(const QueryTerm& term)
{
    return QStringLiteral("Слов, начинающихся на «%1», больше %2: искались только первые %2. "
                          "Напишите больше букв перед звёздочкой.")
        .arg(term.text)
        .arg(kMaxPrefixWords);
}
