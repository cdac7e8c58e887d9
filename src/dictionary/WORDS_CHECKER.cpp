#include "dictionary/WORDS_CHECKER.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

// Longest key Find accepts; it keeps a terminated copy in a fixed buffer.
constexpr qsizetype kMaxKeyLength = 99;

// Ordinal comparison of two zero-terminated words: code units as unsigned
// 16-bit numbers; a word that ends first (its zero meets a letter) is smaller.
int CompareOrdinal(const char16_t* key, const char16_t* word)
{
    for (;; ++key, ++word) {
        if (*key != *word)
            return *key < *word ? -1 : 1;
        if (*key == 0)
            return 0;
    }
}

// The arrays run to a hundred megabytes and are filled at once: on Linux, ask
// for huge pages so that filling them does not fault on every 4 KiB page
// (that alone cost about a third of the load time).
void AdviseHugePages([[maybe_unused]] void* data, [[maybe_unused]] size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t page = 4096;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(page - 1);
    if (end > begin + (2u << 20))
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

// Maps the whole pages of data[from, to) (bytes) now. Faulted in one by one,
// the pages outside the huge ones cost a few thousand faults per load, each
// several microseconds in a virtual machine; mapping only as far as the loader
// is about to write keeps capacity it never fills unmapped.
void Populate([[maybe_unused]] void* data, [[maybe_unused]] size_t from, [[maybe_unused]] size_t to)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    constexpr uintptr_t page = 4096;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + from) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + to) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#endif
}

} // namespace

void WORDS_CHECKER::PrepareNext(int32_t entries, int32_t textUnits)
{
    const auto next = [](int32_t at, int32_t more, int32_t limit) {
        return size_t(std::clamp<int64_t>(int64_t(at) + std::max(more, 0), at, limit));
    };
    const size_t entriesEnd = next(count, entries, capacity);
    Populate(offsets.get(), size_t(count) * sizeof(int32_t), entriesEnd * sizeof(int32_t));
    Populate(ids.get(), size_t(count) * sizeof(int32_t), entriesEnd * sizeof(int32_t));
    Populate(initform_ids.get(), size_t(count) * sizeof(int32_t), entriesEnd * sizeof(int32_t));
    Populate(
        text.get(), size_t(used) * sizeof(char16_t), next(used, textUnits, textCapacity) * sizeof(char16_t));
}

void WORDS_CHECKER::Allocate(int32_t entries, int32_t textUnits)
{
    entries = std::max(entries, 0);
    textUnits = std::max(textUnits, 0);
    offsets.reset();
    initform_ids.reset();
    ids.reset();
    text.reset();
    capacity = 0;
    textCapacity = 0;
    count = 0;
    used = 0;
    {
        const std::lock_guard lock(entriesByIdMutex_);
        entriesById_.clear();
        entriesByIdMade_ = false;
    }
    offsets = std::make_unique_for_overwrite<int32_t[]>(size_t(entries));
    initform_ids = std::make_unique_for_overwrite<int32_t[]>(size_t(entries));
    ids = std::make_unique_for_overwrite<int32_t[]>(size_t(entries));
    text = std::make_unique_for_overwrite<char16_t[]>(size_t(textUnits));
    AdviseHugePages(offsets.get(), size_t(entries) * sizeof(int32_t));
    AdviseHugePages(initform_ids.get(), size_t(entries) * sizeof(int32_t));
    AdviseHugePages(ids.get(), size_t(entries) * sizeof(int32_t));
    AdviseHugePages(text.get(), size_t(textUnits) * sizeof(char16_t));
    capacity = entries;
    textCapacity = textUnits;
}

bool WORDS_CHECKER::Add(int32_t id, QStringView word, int32_t initformId)
{
    if (count >= capacity || word.size() >= qsizetype(textCapacity) - used)
        return false;
    offsets[count] = used;
    ids[count] = id;
    initform_ids[count] = initformId;
    char16_t* destination = text.get() + used;
    std::memcpy(destination, word.utf16(), size_t(word.size()) * sizeof(char16_t));
    destination[word.size()] = 0;
    ++count;
    used += int32_t(word.size()) + 1;
    return true;
}

bool WORDS_CHECKER::Find(QStringView key, int32_t& id, int32_t& initformId) const
{
    if (count == 0 || key.size() > kMaxKeyLength)
        return false;
    char16_t buffer[kMaxKeyLength + 1];
    std::memcpy(buffer, key.utf16(), size_t(key.size()) * sizeof(char16_t));
    buffer[key.size()] = 0;

    const auto compareAt = [&](int32_t entry) { return CompareOrdinal(buffer, text.get() + offsets[entry]); };
    const auto found = [&](int32_t entry) {
        id = ids[entry];
        initformId = initform_ids[entry];
        return true;
    };

    const int32_t last = count - 1;
    const int first = compareAt(0);
    if (first < 0)
        return false;
    if (first == 0)
        return found(0);
    const int end = compareAt(last);
    if (end > 0)
        return false;
    if (end == 0)
        return found(last);

    int32_t low = 0;
    int32_t high = last;
    while (high - low > 1) {
        const int32_t mid = low + (high - low) / 2;
        const int c = compareAt(mid);
        if (c == 0)
            return found(mid);
        if (c < 0)
            high = mid;
        else
            low = mid;
    }
    return false;
}

// The words are in ordinal order, so those that begin with the prefix are one
// run: from the first word not below it to the first word after it that does
// not begin so. Both ends are found by halving, so the run's texts are not read.
std::pair<int32_t, int32_t> WORDS_CHECKER::PrefixEntries(QStringView prefix) const
{
    const auto firstWhere = [&](auto&& after) {
        int32_t low = 0;
        int32_t high = count;
        while (low < high) {
            const int32_t mid = low + (high - low) / 2;
            if (after(WordAt(mid)))
                low = mid + 1;
            else
                high = mid;
        }
        return low;
    };
    const int32_t begin = firstWhere([&](QStringView word) { return word.compare(prefix) < 0; });
    const int32_t end
        = firstWhere([&](QStringView word) { return word.compare(prefix) < 0 || word.startsWith(prefix); });
    return { begin, end };
}

void WORDS_CHECKER::VisitPrefix(QStringView prefix, const PrefixVisitor& visit) const
{
    if (!IsReady() || prefix.isEmpty())
        return;
    const auto [begin, end] = PrefixEntries(prefix);
    for (int32_t i = begin; i < end; ++i) {
        if (!visit(ids[i], initform_ids[i]))
            return;
    }
}

// The same words as VisitPrefix, read straight from the arrays.
void WORDS_CHECKER::MarkPrefixIds(const QStringList& prefixes, bool initforms, IdBits& marked) const
{
    std::vector<std::pair<int32_t, int32_t>> runs;
    for (const QString& prefix : prefixes) {
        if (IsReady() && !prefix.isEmpty())
            runs.push_back(PrefixEntries(prefix));
    }
    marked.SetRuns(initforms ? initform_ids.get() : ids.get(), runs);
}

namespace {

// The greatest of the ids, when an array indexed by them is worth making:
// none negative (the dictionary's never are) and not far more ids than
// entries; otherwise -1, as for no entries.
int32_t HighestForArray(const int32_t* column, int32_t count)
{
    int32_t highest = -1;
    for (int32_t i = 0; i < count; ++i) {
        if (column[i] < 0)
            return -1;
        highest = std::max(highest, column[i]);
    }
    return int64_t(highest) > int64_t(count) * 4 + 1024 ? -1 : highest;
}

} // namespace

// The words are in ordinal order, so the first spelling met is the least.
// Every entry is read: most fall outside the range of the ids asked for.
const std::vector<int32_t>& WORDS_CHECKER::EntriesById() const
{
    const std::lock_guard lock(entriesByIdMutex_);
    if (entriesByIdMade_)
        return entriesById_;
    entriesByIdMade_ = true;
    const int32_t highest = HighestForArray(ids.get(), count);
    if (highest < 0)
        return entriesById_; // walked instead
    entriesById_.assign(size_t(highest) + 1, -1);
    for (int32_t i = 0; i < count; ++i) {
        int32_t& entry = entriesById_[size_t(ids[i])];
        if (entry < 0)
            entry = i;
    }
    return entriesById_;
}

void WORDS_CHECKER::FindFormTexts(QHash<int32_t, QString>& texts) const
{
    if (!IsReady() || texts.isEmpty())
        return;
    if (const std::vector<int32_t>& entries = EntriesById(); !entries.empty()) {
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            const int32_t id = it.key();
            if (id >= 0 && size_t(id) < entries.size() && entries[size_t(id)] >= 0)
                it.value() = WordAt(entries[size_t(id)]).toString();
        }
        return;
    }
    std::vector<int32_t> wanted;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        wanted.push_back(it.key());
    std::sort(wanted.begin(), wanted.end());
    const int32_t lowest = wanted.front();
    const int32_t highest = wanted.back();
    std::vector<bool> found(wanted.size(), false);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t id = ids[i];
        if (id < lowest || id > highest)
            continue;
        const auto at = std::lower_bound(wanted.begin(), wanted.end(), id);
        if (at == wanted.end() || *at != id || found[size_t(at - wanted.begin())])
            continue;
        found[size_t(at - wanted.begin())] = true;
        texts[id] = WordAt(i).toString();
    }
}

DictionaryForms WORDS_CHECKER::Forms() const
{
    DictionaryForms forms { version(), {} };
    if (IsReady()) {
        forms.forEach = [this](const DictionaryForms::Visit& visit) {
            for (int32_t i = 0; i < count; ++i)
                visit(ids[i], initform_ids[i], WordAt(i));
        };
    }
    return forms;
}

// A counting sort: one pass counts the entries of each initial form, a second
// lays them out, so three million entries take two walks and no comparisons.
const std::vector<int32_t>& WORDS_CHECKER::EntriesByInitform() const
{
    const std::lock_guard lock(entriesByInitformMutex_);
    if (entriesByInitformMade_)
        return entriesByInitform_;
    entriesByInitformMade_ = true;
    const int32_t highest = HighestForArray(initform_ids.get(), count);
    if (highest < 0)
        return entriesByInitform_;
    std::vector<int32_t> next(size_t(highest) + 1, 0);
    for (int32_t i = 0; i < count; ++i)
        ++next[size_t(initform_ids[i])];
    int32_t start = 0;
    for (int32_t& slot : next)
        start += std::exchange(slot, start);
    entriesByInitform_.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        entriesByInitform_[size_t(next[size_t(initform_ids[i])]++)] = i;
    return entriesByInitform_;
}

bool WORDS_CHECKER::SpellingsOf(
    const std::vector<int32_t>& initforms, std::vector<QStringView>& spellings) const
{
    if (!IsReady())
        return false;
    const std::vector<int32_t>& entries = EntriesByInitform();
    if (entries.empty())
        return false;
    const auto byInitform
        = [this](int32_t entry, int32_t initform) { return initform_ids[entry] < initform; };
    for (const int32_t initform : initforms) {
        for (auto at = std::lower_bound(entries.begin(), entries.end(), initform, byInitform);
             at != entries.end() && initform_ids[*at] == initform; ++at) {
            const int32_t entry = *at;
            const QStringView word = WordAt(entry);
            // A spelling of several entries is found as one of them: it is
            // this word's only when the look-up gives one of the initial forms.
            const bool shared = (entry > 0 && WordAt(entry - 1) == word)
                || (entry + 1 < count && WordAt(entry + 1) == word);
            int32_t id = 0;
            int32_t found = 0;
            if (shared
                && !(Find(word, id, found) && std::binary_search(initforms.begin(), initforms.end(), found)))
                continue;
            spellings.push_back(word);
        }
    }
    return true;
}
