/*
 * Builds two tables that tell, for a three- or four-letter beginning of a word, which stored words
 * answer it and, when they are many, in which sentences they stand. BuildPrefixLists gathers the
 * posted words into two HeldIds, one by form id and one by initial form id; a pass over the
 * dictionary then gives them their prefixes and counts the candidates. Words outside the
 * dictionary get prefixes from their own spelling. SaveMode writes the rows of each mode, the
 * any-form one with spellings collected in a second pass. The dictionary version is recorded last.
 */
#include "database/PrefixLists.h"

#include "database/BuildStamp.h"
#include "database/Leb128.h"
#include "database/SqliteDatabase.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

namespace {

// These fail when the tables exist, so the statements of DropPrefixListsStatements must run before
// a rebuild. Both modes share the tables: `initforms` is 0 for exact rows and 1 for any-form rows.
const char* const kCreateStatements[] = {
    "create table word_postings_prefixes (prefix text not null, initforms integer not null, "
    "candidates integer not null, held integer not null, sentences integer not null, "
    "other_spellings text not null, words blob not null, primary key (prefix, initforms)) without rowid",
    "create table word_postings_prefix_sentences (prefix text not null, initforms integer not null, "
    "first_sentence_id integer not null, sentences blob not null, "
    "primary key (prefix, initforms, first_sentence_id)) without rowid",
};

constexpr char16_t kYo = u'ё';
constexpr char16_t kYe = u'е';

// A prefix as a number: its three or four code units, ё as е, the first in
// the low bits; a three-letter one has no fourth.
using Key = uint64_t;

// The caller must make sure that the word has `length` code units and that `length` is at most
// four, as a fifth would be shifted out of the 64 bits. «шёл» and «шел» give the same key.
Key KeyOf(QStringView word, int length)
{
    Key key = 0;
    for (int i = 0; i < length; ++i) {
        const char16_t c = word[i].unicode();
        key |= Key(c == kYo ? kYe : c) << (16 * i);
    }
    return key;
}

// Undoes KeyOf, except that ё comes back as е. The loop ends when no non-zero unit is left, which
// is how a three-letter key yields three letters.
QString TextOf(Key key)
{
    QString text;
    for (; key != 0; key >>= 16)
        text.append(QChar(char16_t(key & 0xFFFF)));
    return text;
}

// How many letters the key holds.
int LengthOf(Key key)
{
    int length = 0;
    for (; key != 0; key >>= 16)
        ++length;
    return length;
}

// Calls add(key, length) for each listed prefix of the word.
template <class Add> void ForEachKey(QStringView word, Add&& add)
{
    for (int length = kShortestListedPrefix; length <= kLongestListedPrefix && word.size() >= length; ++length)
        add(KeyOf(word, length), length);
}

// The held ids of one mode: each with its first occurrence, the posted words
// it stands for and the prefixes it belongs to.
class HeldIds {
public:
    // Several posted words can share an id, above all an initial form's. If id 7 comes with first
    // occurrences (12, 90) and then (4, 31), there is one Word with both posted indexes and the
    // head 7, 4, 31.
    void Add(int32_t id, size_t posted, const std::pair<int32_t, int32_t>& first)
    {
        auto [at, added] = index_.try_emplace(id, words_.size());
        if (added)
            words_.push_back({ { id, first.first, first.second }, {}, {} });
        Word& word = words_[at->second];
        word.posted.push_back(posted);
        if (std::pair(first.first, first.second) < std::pair(word.head.sentence, word.head.occurrence))
            word.head = { id, first.first, first.second };
    }
    // Prepares the quick test of dictionary ids (never negative), which the
    // pass over the dictionary asks for each of its millions of forms.
    void Index()
    {
        // With only negative ids held this stays -1 and byId_ is empty, so every dictionary id
        // counts as not held. An id added after Index would not be found through byId_.
        int32_t highest = -1;
        for (const Word& word : words_)
            highest = std::max(highest, word.head.id);
        byId_.assign(size_t(highest + 1), -1);
        for (size_t w = 0; w < words_.size(); ++w) {
            if (words_[w].head.id >= 0)
                byId_[size_t(words_[w].head.id)] = int32_t(w);
        }
    }
    void AddKey(int32_t id, Key key)
    {
        int32_t w = -1;
        if (id >= 0) {
            // The condition also sets `w`. Ids that are not held are dropped here, so callers may
            // offer any id; negative ones are looked up in the hash map because byId_ has no place
            // for them.
            if (size_t(id) >= byId_.size() || (w = byId_[size_t(id)]) < 0)
                return;
        } else if (const auto found = index_.find(id); found != index_.end()) {
            w = int32_t(found->second);
        } else {
            return;
        }
        // An initial form is offered the same prefix by many of its forms. A repeated key would
        // list the word twice under the prefix, and the zero id step this gives in the blob is one
        // DecodeWordHeads refuses.
        std::vector<Key>& keys = words_[size_t(w)].keys;
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(key);
    }

    struct Word {
        WordHead head;
        // Indexes into the `posted` vector given to BuildPrefixLists, so that vector must stay
        // unchanged until the rows are saved.
        std::vector<size_t> posted;
        std::vector<Key> keys;
    };
    const std::vector<Word>& words() const { return words_; }
    // The held dictionary id's word (Index first); null for another id.
    const Word* Find(int32_t id) const
    {
        if (id < 0 || size_t(id) >= byId_.size() || byId_[size_t(id)] < 0)
            return nullptr;
        return &words_[size_t(byId_[size_t(id)])];
    }

private:
    std::unordered_map<int32_t, size_t> index_;
    std::vector<Word> words_;
    std::vector<int32_t> byId_;
};

// How many dictionary forms (exact) and initial forms (any form) begin with
// each prefix. The dictionary comes in word order, so a prefix's forms come
// in a few runs; each run is added when the next begins.
class CandidateCounts {
public:
    // A form's prefix `key` of `length` letters.
    void Add(int length, Key key, int32_t initform)
    {
        // Each length has a run of its own, because a long enough word brings a key of every
        // length in turn and a shared run would be flushed at each call.
        Run& run = runs_[length - kShortestListedPrefix];
        if (run.key != key) {
            Flush(run);
            run.key = key;
        }
        ++run.forms;
        // Only neighbouring repeats are dropped here. Four forms with initial forms 5, 5, 7, 5
        // leave the list 5, 7, 5 and `forms` 4; Finish sorts the list and counts 2 distinct ones.
        if (run.initforms.empty() || run.initforms.back() != initform)
            run.initforms.push_back(initform);
    }
    void Finish()
    {
        for (Run& run : runs_)
            Flush(run);
        for (auto& [key, counts] : counts_) {
            std::sort(counts.initforms.begin(), counts.initforms.end());
            counts.distinctInitforms = int64_t(
                std::unique(counts.initforms.begin(), counts.initforms.end()) - counts.initforms.begin());
            // Swapping with an empty vector gives the memory back, which clear() does not promise.
            std::vector<int32_t>().swap(counts.initforms);
        }
    }
    // Valid only after Finish. Words outside the dictionary are not counted, so a prefix that only
    // they have gets 0 candidates although its held count is above zero.
    int64_t Of(Key key, bool initforms) const
    {
        const auto found = counts_.find(key);
        if (found == counts_.end())
            return 0;
        return initforms ? found->second.distinctInitforms : found->second.forms;
    }

private:
    struct Run {
        Key key = 0;
        int64_t forms = 0;
        std::vector<int32_t> initforms;
    };
    struct Counts {
        int64_t forms = 0;
        std::vector<int32_t> initforms;
        int64_t distinctInitforms = 0;
    };
    void Flush(Run& run)
    {
        if (run.forms == 0)
            return;
        Counts& counts = counts_[run.key];
        counts.forms += run.forms;
        counts.initforms.insert(counts.initforms.end(), run.initforms.begin(), run.initforms.end());
        run.forms = 0;
        run.initforms.clear();
    }
    Run runs_[kLongestListedPrefix - kShortestListedPrefix + 1];
    std::unordered_map<Key, Counts> counts_;
};

Status Failure(const SqliteStatement& statement)
{
    return Status::Failed(statement.error());
}

// The words outside the dictionary: their prefixes are those of their own spelling.
Status AddUnknownWords(SqliteDatabase& db, HeldIds& forms, HeldIds& initforms)
{
    bool present = false;
    // A database without the table is no error: the status is Ok and nothing is added.
    if (const Status read = db.HasTable("unknown_words", present, "word"); !read.ok() || !present)
        return read;
    SqliteStatement words(db, QStringLiteral("select id, word from unknown_words where id<0"));
    while (words.Step()) {
        const int32_t id = words.ColumnInt(0);
        const QString word = words.ColumnText(1);
        // The same negative id is offered to both modes, and AddKey ignores it where it is not
        // held.
        ForEachKey(word, [&](Key key, int) {
            forms.AddKey(id, key);
            initforms.AddKey(id, key);
        });
    }
    return words.ok() ? Status::Ok() : Failure(words);
}

// Any-form mode: per prefix, the spellings of the stored dictionary words
// whose initial form is held under it but which do not begin with it
// themselves («идти» and «шла» under «шел», for шёл), sorted. With them a
// hit sentence's words that answer a prefix are told by their spellings:
// a word that begins with the prefix, or one of these.
using OtherSpellings = std::unordered_map<Key, QStringList>;

OtherSpellings OtherSpellingsOf(const DictionaryForms& forms, const HeldIds& formIds,
    const HeldIds& initformIds, const std::vector<PostedWord>& posted)
{
    OtherSpellings other;
    forms.forEach([&](int32_t id, int32_t, QStringView spelling) {
        const HeldIds::Word* form = formIds.Find(id);
        // A space parts the list; a spelling with one is no word of a sentence.
        if (!form || spelling.contains(u' '))
            return;
        // Goes from the stored form through its posted words to their initial forms. If the
        // initial form of «шла» has the keys «шел» and «шла», the spelling is listed under «шел»
        // only, since it begins with the other itself.
        for (const size_t p : form->posted) {
            const HeldIds::Word* initform = initformIds.Find(posted[p].initform);
            if (!initform)
                continue;
            for (const Key key : initform->keys) {
                const int length = LengthOf(key);
                // The size test comes first because KeyOf would read past the end of a shorter
                // spelling.
                if (spelling.size() < length || KeyOf(spelling, length) != key)
                    other[key].append(spelling.toString());
            }
        }
    });
    for (auto& [key, spellings] : other) {
        // Different form ids can share a spelling, and one form can reach a key through several
        // posted words, so repeats are expected; sorting puts them side by side and fixes the
        // saved order.
        spellings.sort();
        spellings.removeDuplicates();
    }
    return other;
}

QString JoinedSpellings(const OtherSpellings& other, Key key)
{
    const auto found = other.find(key);
    return found == other.end() ? QStringLiteral("") : found->second.join(u' ');
}

// The rows of one mode; `other` is empty for exact mode.
Status SaveMode(SqliteDatabase& db, const HeldIds& held, bool initforms, const CandidateCounts& candidates,
    const std::vector<PostedWord>& posted, const OtherSpellings& other)
{
    // Holds indexes into held.words(). A word stands under each of its prefixes, so its head and
    // sentences are saved once for every one of them.
    std::unordered_map<Key, std::vector<size_t>> byKey; // the held words of each prefix
    for (size_t w = 0; w < held.words().size(); ++w) {
        for (const Key key : held.words()[w].keys)
            byKey[key].push_back(w);
    }
    SqliteStatement row(db,
        QStringLiteral("insert into word_postings_prefixes (prefix, initforms, candidates, held, sentences, "
                       "other_spellings, words) values ( :P , :M , :C , :H , :S , :O , :W )"));
    SqliteStatement chunk(db,
        QStringLiteral("insert into word_postings_prefix_sentences (prefix, initforms, first_sentence_id, "
                       "sentences) values ( :P , :M , :F , :S )"));
    std::vector<WordHead> heads;
    std::vector<int32_t> sentences;
    for (auto& [key, words] : byKey) {
        const QString prefix = TextOf(key);
        heads.clear();
        for (const size_t w : words)
            heads.push_back(held.words()[w].head);
        // EncodeWordHeads stores the distance from one id to the next, so the ids have to rise;
        // HeldIds keeps one Word per id, so none repeats.
        std::sort(heads.begin(), heads.end(), [](const WordHead& a, const WordHead& b) { return a.id < b.id; });
        // Stays 0 in the saved row when fewer than kPrefixSentencesFrom words are held; such a
        // prefix has no sentence chunks either.
        int64_t distinct = 0;
        if (heads.size() >= size_t(kPrefixSentencesFrom)) {
            sentences.clear();
            for (const size_t w : words) {
                for (const size_t p : held.words()[w].posted) {
                    for (const auto& occurrence : *posted[p].occurrences)
                        sentences.push_back(occurrence.first);
                }
            }
            // Repeats stay in for now, because a sentence is encoded together with how many times
            // it occurs.
            std::sort(sentences.begin(), sentences.end());
            for (size_t from = 0; from < sentences.size();) {
                // The sentences from `from` on that EncodePostings writes in
                // at most kPrefixChunkBytes (one at least).
                size_t to = from;
                int bytes = 0;
                while (to < sentences.size()) {
                    const int32_t sentence = sentences[to];
                    size_t end = to;
                    while (end < sentences.size() && sentences[end] == sentence)
                        ++end;
                    // Mirrors the encoded size. For the sentences 5, 5, 9 the first is Folded(5) =
                    // 10 with count 2 and the next is step 4 with count 1, one byte each, four in
                    // all.
                    const uint64_t step = to == from ? Folded(sentence) : uint64_t(int64_t(sentence) - sentences[to - 1]);
                    bytes += NumberBytes(step) + NumberBytes(end - to);
                    // The first sentence is taken whatever its size, so the outer loop moves on
                    // every time. A sentence's repeats are never split between chunks, which keeps
                    // first_sentence_id unique within a prefix and mode.
                    if (to > from && bytes > kPrefixChunkBytes)
                        break;
                    to = end;
                }
                const std::vector<int32_t> part(sentences.begin() + std::ptrdiff_t(from),
                    sentences.begin() + std::ptrdiff_t(to));
                chunk.Reset();
                chunk.BindText(":P", prefix)
                    .BindInt(":M", initforms ? 1 : 0)
                    .BindInt(":F", part.front())
                    .BindBlob(":S", EncodePostings(part));
                if (!chunk.Run())
                    return Failure(chunk);
                from = to;
            }
            // Done only after the chunks are written, since removing the repeats spoils the vector
            // for them.
            distinct = int64_t(std::unique(sentences.begin(), sentences.end()) - sentences.begin());
        }
        row.Reset();
        row.BindText(":P", prefix)
            .BindInt(":M", initforms ? 1 : 0)
            .BindInt64(":C", candidates.Of(key, initforms))
            .BindInt64(":H", int64_t(heads.size()))
            .BindInt64(":S", distinct)
            .BindText(":O", JoinedSpellings(other, key))
            .BindBlob(":W", EncodeWordHeads(heads));
        if (!row.Run())
            return Failure(row);
    }
    return Status::Ok();
}

} // namespace

// Gives the text under which a prefix is stored, so a lookup must pass through here to match a
// word with ё. The lower bound is one letter, not kShortestListedPrefix, so a non-empty result
// does not mean that the prefix is listed.
QString PrefixListKey(QStringView word, int length)
{
    if (length <= 0 || word.size() < length || length > kLongestListedPrefix)
        return {};
    return TextOf(KeyOf(word, length));
}

Status BuildPrefixLists(SqliteDatabase& db, const DictionaryForms& forms, const std::vector<PostedWord>& posted)
{
    for (const char* sql : kCreateStatements) {
        if (const Status made = db.Exec(QString::fromUtf8(sql)); !made.ok())
            return made;
    }
    BuildStamp stamp;
    if (const Status read = ReadBuildStamp(db, stamp); !read.ok())
        return read;
    if (!forms.forEach || !forms.version.known() || !stamp.hasTable || stamp.version != forms.version)
        return Status::Ok(); // the tables stay empty and unused
    HeldIds formIds;
    HeldIds initformIds;
    for (size_t p = 0; p < posted.size(); ++p) {
        // front() needs an occurrence to exist. It is taken as the word's earliest, so each list
        // must come with its smallest sentence and occurrence first.
        if (posted[p].occurrences->empty())
            continue;
        const auto& first = posted[p].occurrences->front();
        formIds.Add(posted[p].form, p, first);
        initformIds.Add(posted[p].initform, p, first);
    }
    // Must stand between the last Add and the first AddKey, which finds dictionary ids through the
    // array made here.
    formIds.Index();
    initformIds.Index();
    CandidateCounts candidates;
    forms.forEach([&](int32_t id, int32_t initformId, QStringView spelling) {
        ForEachKey(spelling, [&](Key key, int length) {
            candidates.Add(length, key, initformId);
            formIds.AddKey(id, key);
            initformIds.AddKey(initformId, key);
        });
    });
    // The last run of each length is still waiting to be added, and the initial forms are not yet
    // made distinct, so SaveMode cannot ask for counts before this.
    candidates.Finish();
    if (const Status added = AddUnknownWords(db, formIds, initformIds); !added.ok())
        return added;
    if (const Status saved = SaveMode(db, formIds, false, candidates, posted, {}); !saved.ok())
        return saved;
    // Needs the keys that the first pass gave the initial forms, hence a second pass over the
    // dictionary.
    const OtherSpellings other = OtherSpellingsOf(forms, formIds, initformIds, posted);
    if (const Status saved = SaveMode(db, initformIds, true, candidates, posted, other); !saved.ok())
        return saved;
    // Written only when the rows of both modes are in, so a build that fails earlier does not
    // record this dictionary for its lists.
    return WritePrefixListsVersion(db, forms.version);
}

QStringList DropPrefixListsStatements()
{
    return { QStringLiteral("drop table if exists word_postings_prefix_sentences"),
        QStringLiteral("drop table if exists word_postings_prefixes") };
}

Status HasPrefixLists(SqliteDatabase& db, bool& present)
{
    present = false;
    const std::pair<const char*, const char*> parts[]
        = { { "word_postings_prefixes", "held" }, { "word_postings_prefix_sentences", "sentences" } };
    // Both tables are needed, and the loop leaves at the first that is absent with `present`
    // false.
    for (const auto& [table, column] : parts) {
        if (Status read = db.HasTable(table, present, column); !read.ok() || !present)
            return read;
    }
    return Status::Ok();
}

// Asked apart from HasPrefixLists, which does not look at this column.
Status HasOtherSpellings(SqliteDatabase& db, bool& present)
{
    return db.HasTable("word_postings_prefixes", present, "other_spellings");
}

// The heads must be in rising id order without repeats. The heads (-2, 3, 10) and (5, 3, 12)
// become the numbers 3, 6, 20 and 7, 6, 24: the first id is folded, the second is the step from -2
// to 5, and sentences and occurrences are folded whole.
QByteArray EncodeWordHeads(const std::vector<WordHead>& heads)
{
    QByteArray out;
    out.reserve(qsizetype(heads.size()) * 8);
    int64_t previous = 0;
    bool first = true;
    for (const WordHead& head : heads) {
        AppendNumber(out, first ? Folded(head.id) : uint64_t(int64_t(head.id) - previous));
        AppendNumber(out, Folded(head.sentence));
        AppendNumber(out, Folded(head.occurrence));
        previous = head.id;
        first = false;
    }
    return out;
}

// Appends to `heads` without clearing it, and on false leaves the heads decoded so far, so the
// caller must discard them. A size of zero or less is an empty list and succeeds.
bool DecodeWordHeads(const unsigned char* data, int size, std::vector<WordHead>& heads)
{
    const unsigned char* at = data;
    const unsigned char* const end = data + std::max(size, 0);
    int64_t id = 0;
    bool first = true;
    while (at < end) {
        uint64_t step = 0;
        uint64_t sentence = 0;
        uint64_t occurrence = 0;
        if (!ReadHead(at, end, step, sentence, occurrence))
            return false;
        // A later step of 0 would repeat an id. Two 32-bit ids lie less than 2^32 apart, so the
        // bound of 2^33 lets every real step through and keeps the addition far from overflow.
        if (first)
            id = Unfolded(step);
        else if (step == 0 || step > (uint64_t(1) << 33))
            return false;
        else
            id += int64_t(step);
        // Unfolded turns an oversized number into 2^34, which the range check below then rejects
        // before anything is narrowed to 32 bits.
        const int64_t s = Unfolded(sentence);
        const int64_t o = Unfolded(occurrence);
        if (id < INT32_MIN || id > INT32_MAX || s < INT32_MIN || s > INT32_MAX || o < INT32_MIN || o > INT32_MAX)
            return false;
        heads.push_back({ int32_t(id), int32_t(s), int32_t(o) });
        first = false;
    }
    return true;
}
