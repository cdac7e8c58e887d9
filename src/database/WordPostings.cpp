/*
 * Builds, drops, checks and encodes the sentence lists, which keep for each pair of form and
 * initial form in words its sentences and occurrences as packed numbers. A build runs in one
 * transaction: the words are gathered in memory, the old tables dropped, the new ones filled, and
 * a row put into word_postings_state at the very end. That row vouches for all the rest: triggers
 * delete it when the underlying tables change, and the lists count as present only while it is
 * there. The blobs carry no version, so an encoder and its decoder must change together.
 */
#include "database/WordPostings.h"

#include "database/BookExtents.h"
#include "database/Leb128.h"
#include "database/PrefixLists.h"
#include "database/SqliteDatabase.h"

#include <QHash>
#include <algorithm>
#include <tuple>

namespace {

// The triggers only empty word_postings_state, so an edit leaves the outdated lists in place until
// the next build. Whatever is created here needs its drop in DropWordPostingsStatements, or a
// second build fails because the name is taken.
const char* const kCreateStatements[] = {
    "create table word_postings (form_id integer not null, initform_id integer not null, "
    "first_sentence_id integer not null, first_occurrence_id integer not null, "
    "occurrences integer not null, sentences blob not null, positions blob not null)",
    "create table word_postings_state (built integer not null)",
    "create table word_postings_heads (block integer primary key, forms blob not null, initforms blob not null)",
    "create trigger word_postings_after_insert after insert on words "
    "begin delete from word_postings_state; end",
    "create trigger word_postings_after_delete after delete on words "
    "begin delete from word_postings_state; end",
    "create trigger word_postings_after_update after update of form_id, initform_id, sequence_id on words "
    "begin delete from word_postings_state; end",
    // The books' runs of sentences, saved beside the lists (BookExtents).
    "create trigger word_postings_after_sentence_insert after insert on sequences "
    "begin delete from word_postings_state; end",
    "create trigger word_postings_after_sentence_delete after delete on sequences "
    "begin delete from word_postings_state; end",
    "create trigger word_postings_after_sentence_update after update of id, book_id on sequences "
    "begin delete from word_postings_state; end",
};
// The prefix lists hold the words outside the dictionary by their spelling.
// Made when the table is there.
const char* const kUnknownWordsTriggers[] = {
    "create trigger word_postings_after_unknown_update after update of id, word on unknown_words "
    "begin delete from word_postings_state; end",
    "create trigger word_postings_after_unknown_delete after delete on unknown_words "
    "begin delete from word_postings_state; end",
};
// Made after the rows are in, which costs less than keeping them up to date.
const char* const kIndexStatements[] = {
    // Covering for the held words of a prefix with their first occurrences.
    "create index word_postings_form_id on word_postings (form_id, first_sentence_id, first_occurrence_id)",
    "create index word_postings_initform_id on word_postings (initform_id, first_sentence_id, "
    "first_occurrence_id)",
};

// The occurrences of each (form, initial form) as (sentence id, occurrence
// id), in the order the table gives them (text order for every database
// indexing made; any other is sorted before it is written).
struct Collected {
    // Maps the packed pair to its index in both vectors below, which grow together.
    QHash<uint64_t, size_t> at;
    std::vector<std::pair<int32_t, int32_t>> keys;
    std::vector<std::vector<std::pair<int32_t, int32_t>>> occurrences; // (sentence id, occurrence id)
};

// Rows with a null in any of the three ids belong to no list and are left out. All the occurrences
// are in memory at once when this returns.
Status Collect(SqliteDatabase& db, Collected& collected)
{
    SqliteStatement rows(db,
        QStringLiteral("select form_id, initform_id, sequence_id, id from words where form_id is not null and "
                       "initform_id is not null and sequence_id is not null"));
    while (rows.Step()) {
        const int32_t form = rows.ColumnInt(0);
        const int32_t initform = rows.ColumnInt(1);
        // The cast to uint32_t keeps a negative initial form from spreading its sign over the
        // upper half: form 5 with initial form -1 gives 0x00000005FFFFFFFF.
        const uint64_t key = uint64_t(uint32_t(form)) << 32 | uint32_t(initform);
        const std::pair<int32_t, int32_t> occurrence(rows.ColumnInt(2), rows.ColumnInt(3));
        auto found = collected.at.constFind(key);
        if (found == collected.at.cend()) {
            // The size is read before the vectors grow, so it is the index the new entries are
            // about to get.
            found = collected.at.insert(key, collected.keys.size());
            collected.keys.emplace_back(form, initform);
            collected.occurrences.emplace_back();
        }
        collected.occurrences[*found].push_back(occurrence);
    }
    // Step gives false both at the end and on a failure; only ok() tells a full reading from a
    // broken one.
    return rows.ok() ? Status::Ok() : Status::Failed(rows.error());
}

// Rounds down, so id -1 falls in block -1 and not in block 0. EncodeHeads relies on that, since it
// writes the distance from the block's start without a sign.
int64_t BlockOf(int32_t id)
{
    return int64_t(id) >> kHeadsBlockShift;
}

// Each id once, with its least (sentence, occurrence).
void KeepFirstOfEachId(std::vector<WordHead>& heads)
{
    // The erase below keeps the first head of each run of equal ids, so the least must lead it: of
    // (7, 20, 3) and (7, 4, 90) the second stays.
    std::sort(heads.begin(), heads.end(), [](const WordHead& a, const WordHead& b) {
        return std::tie(a.id, a.sentence, a.occurrence) < std::tie(b.id, b.sentence, b.occurrence);
    });
    heads.erase(std::unique(heads.begin(), heads.end(), [](const WordHead& a, const WordHead& b) { return a.id == b.id; }),
        heads.end());
}

// Merges the two sorted lists block by block. Each round writes one row for the lowest block that
// either list still has; a list with no ids there gets an empty blob, and a block empty in both
// gets no row.
Status SaveHeads(SqliteDatabase& db, std::vector<WordHead>& forms, std::vector<WordHead>& initforms)
{
    KeepFirstOfEachId(forms);
    KeepFirstOfEachId(initforms);
    SqliteStatement insert(
        db, QStringLiteral("insert into word_postings_heads (block, forms, initforms) values ( :B , :F , :I )"));
    auto form = forms.begin();
    auto initform = initforms.begin();
    std::vector<WordHead> ofForms;
    std::vector<WordHead> ofInitforms;
    while (form != forms.end() || initform != initforms.end()) {
        // A list at its end counts as INT64_MAX, above the block of any 32-bit id, so the other
        // one decides. With the lists at blocks 2 and 5, block 2 is written first.
        const int64_t block = std::min(form != forms.end() ? BlockOf(form->id) : INT64_MAX,
            initform != initforms.end() ? BlockOf(initform->id) : INT64_MAX);
        ofForms.clear();
        ofInitforms.clear();
        for (; form != forms.end() && BlockOf(form->id) == block; ++form)
            ofForms.push_back(*form);
        for (; initform != initforms.end() && BlockOf(initform->id) == block; ++initform)
            ofInitforms.push_back(*initform);
        insert.Reset();
        insert.BindInt64(":B", block)
            .BindBlob(":F", EncodeHeads(block, ofForms))
            .BindBlob(":I", EncodeHeads(block, ofInitforms));
        if (!insert.Run())
            return Status::Failed(insert.error());
    }
    return Status::Ok();
}

// Must run inside a transaction: the old lists are dropped long before the new ones are whole, and
// only a rollback brings them back. `forms` may be null.
Status Fill(SqliteDatabase& db, const DictionaryForms* forms)
{
    Collected collected;
    // Read before anything is dropped. The statement is finalised when Collect returns, which
    // matters because SQLite refuses to drop a table while a select is still running on the
    // connection.
    if (const Status read = Collect(db, collected); !read.ok())
        return read;
    if (const Status dropped = DropWordPostings(db); !dropped.ok())
        return dropped;
    for (const char* sql : kCreateStatements) {
        if (const Status made = db.Exec(QString::fromUtf8(sql)); !made.ok())
            return made;
    }
    // SQLite cannot create a trigger on a missing table, so without this test a database lacking
    // unknown_words could not be built.
    bool unknownWords = false;
    if (const Status read = db.HasTable("unknown_words", unknownWords); !read.ok())
        return read;
    for (const char* sql : kUnknownWordsTriggers) {
        if (!unknownWords)
            continue;
        if (const Status made = db.Exec(QString::fromUtf8(sql)); !made.ok())
            return made;
    }
    // Each entry points into collected.occurrences, so those vectors must stay put until
    // BuildPrefixLists returns. The prefix lists are therefore made before the second loop, which
    // frees the vectors one by one.
    std::vector<PostedWord> posted;
    posted.reserve(collected.keys.size());
    for (size_t k = 0; k < collected.keys.size(); ++k) {
        std::vector<std::pair<int32_t, int32_t>>& occurrences = collected.occurrences[k];
        // The encoders need this order: EncodePostings joins only neighbouring equal sentences and
        // writes unsigned distances, DecodePositions wants ascending ids within a sentence, and
        // front() is saved as the first occurrence.
        if (!std::is_sorted(occurrences.begin(), occurrences.end()))
            std::sort(occurrences.begin(), occurrences.end());
        posted.push_back({ collected.keys[k].first, collected.keys[k].second, &occurrences });
    }
    if (const Status made = BuildPrefixLists(db, forms ? *forms : DictionaryForms(), posted); !made.ok())
        return made;
    SqliteStatement insert(db,
        QStringLiteral("insert into word_postings (form_id, initform_id, first_sentence_id, "
                       "first_occurrence_id, occurrences, sentences, positions) "
                       "values ( :F , :I , :FS , :FO , :N , :S , :P )"));
    std::vector<int32_t> sentences;
    std::vector<WordHead> formHeads;
    std::vector<WordHead> initformHeads;
    for (size_t k = 0; k < collected.keys.size(); ++k) {
        std::vector<std::pair<int32_t, int32_t>>& occurrences = collected.occurrences[k];
        sentences.clear();
        // A sentence is repeated for each occurrence in it; EncodePostings turns the repeats into
        // a count.
        for (const auto& [sentence, id] : occurrences)
            sentences.push_back(sentence);
        insert.Reset();
        // front() exists for every key, since Collect adds an occurrence along with each new pair.
        insert.BindInt(":F", collected.keys[k].first)
            .BindInt(":I", collected.keys[k].second)
            .BindInt(":FS", occurrences.front().first)
            .BindInt(":FO", occurrences.front().second)
            .BindInt64(":N", int64_t(occurrences.size()))
            .BindBlob(":S", EncodePostings(sentences))
            .BindBlob(":P", EncodePositions(occurrences));
        if (!insert.Run())
            return Status::Failed(insert.error());
        // A form with two initial forms puts its id here twice; SaveHeads reduces such repeats to
        // the earliest occurrence.
        formHeads.push_back({ collected.keys[k].first, occurrences.front().first, occurrences.front().second });
        initformHeads.push_back({ collected.keys[k].second, occurrences.front().first, occurrences.front().second });
        // Swapping with an empty vector gives the memory back at once, where clear() would keep
        // it.
        std::vector<std::pair<int32_t, int32_t>>().swap(occurrences);
    }
    if (const Status saved = SaveHeads(db, formHeads, initformHeads); !saved.ok())
        return saved;
    for (const char* sql : kIndexStatements) {
        if (const Status made = db.Exec(QString::fromUtf8(sql)); !made.ok())
            return made;
    }
    BookExtents extents;
    if (const Status saved = extents.Save(db); !saved.ok())
        return saved;
    // Has to stay the last write, as the row declares everything above complete.
    return db.Exec(QStringLiteral("insert into word_postings_state (built) values (1)"));
}

} // namespace

// The triggers sit on words, sequences and unknown_words, so dropping the lists' own tables does
// not remove them. One left behind would make the next change it watches fail, its state table
// being gone.
QStringList DropWordPostingsStatements()
{
    // The state first: lists left half dropped are never read.
    QStringList statements { QStringLiteral("drop table if exists word_postings_state"),
        QStringLiteral("drop trigger if exists word_postings_after_unknown_update"),
        QStringLiteral("drop trigger if exists word_postings_after_unknown_delete"),
        QStringLiteral("drop trigger if exists word_postings_after_insert"),
        QStringLiteral("drop trigger if exists word_postings_after_delete"),
        QStringLiteral("drop trigger if exists word_postings_after_update"),
        QStringLiteral("drop trigger if exists word_postings_after_sentence_insert"),
        QStringLiteral("drop trigger if exists word_postings_after_sentence_delete"),
        QStringLiteral("drop trigger if exists word_postings_after_sentence_update"),
        QStringLiteral("drop table if exists word_postings_books"),
        QStringLiteral("drop table if exists word_postings_heads"),
        QStringLiteral("drop table if exists word_postings") };
    return statements + DropPrefixListsStatements();
}

// Opens no transaction itself and stops at the first failure, so a caller that needs all or
// nothing must hold one, as BuildWordPostings does.
Status DropWordPostings(SqliteDatabase& db)
{
    for (const QString& sql : DropWordPostingsStatements()) {
        if (const Status done = db.Exec(sql); !done.ok())
            return done;
    }
    return Status::Ok();
}

Status BuildWordPostings(SqliteDatabase& db, const DictionaryForms* forms)
{
    // Takes the write lock before words is read, so no other connection can change the words
    // between the reading and the commit. SQLite does not nest begin, so the caller must have no
    // transaction open.
    if (const Status begun = db.Exec(QStringLiteral("begin immediate")); !begun.ok())
        return begun;
    const Status filled = Fill(db, forms);
    if (!filled.ok()) {
        db.Exec(QStringLiteral("rollback")).IgnoreError(); // the failure above says why
        return filled;
    }
    return db.Exec(QStringLiteral("commit"));
}

// A missing part, another index shape or an absent state row is an Ok with `present` false; a
// failure means that the database could not be read.
Status HasWordPostings(SqliteDatabase& db, bool& present)
{
    present = false;
    // Read from the parsed schema: the search asks this of every database it
    // opens. Lists of another shape (no positions) are made anew by the index command.
    const struct {
        const char* table;
        const char* column;
    } parts[] = { { "word_postings", "positions" }, { "word_postings_state", nullptr },
        { "word_postings_books", nullptr } };
    for (const auto& part : parts) {
        bool has = false;
        if (Status read = db.HasTable(part.table, has, part.column); !read.ok() || !has)
            return read;
    }
    SqliteStatement columns(db, QStringLiteral("pragma index_info('word_postings_initform_id')"));
    QStringList names;
    while (columns.Step())
        names.append(columns.ColumnText(2)); // seqno, cid, name
    if (!columns.ok())
        return Status::Failed(columns.error());
    if (names != QStringList { "initform_id", "first_sentence_id", "first_occurrence_id" })
        return Status::Ok();
    SqliteStatement state(db, QStringLiteral("select 1 from word_postings_state limit 1"));
    present = state.Step();
    return state.ok() ? Status::Ok() : Status::Failed(state.error());
}

// Asked separately because HasWordPostings does not look at this table. It tells only of the
// table's shape; whether the heads are current is for word_postings_state to say.
Status HasWordHeads(SqliteDatabase& db, bool& present)
{
    return db.HasTable("word_postings_heads", present, "initforms");
}

// The heads must belong to this block, with ids ascending and none repeated. Ids 3 and 10 above
// the block's first id are stored as steps 3 and 7; sentence and occurrence are written whole,
// with their sign folded in.
QByteArray EncodeHeads(int64_t block, const std::vector<WordHead>& heads)
{
    QByteArray out;
    out.reserve(qsizetype(heads.size()) * 8);
    int64_t previous = block * kHeadsBlockIds;
    for (const WordHead& head : heads) {
        AppendNumber(out, uint64_t(int64_t(head.id) - previous));
        AppendNumber(out, Folded(head.sentence));
        AppendNumber(out, Folded(head.occurrence));
        previous = head.id;
    }
    return out;
}

// Appends to `heads` without clearing it, and on false leaves there what was read before the bad
// entry. An empty blob gives true and adds nothing.
bool DecodeHeads(const unsigned char* data, int size, int64_t block, std::vector<WordHead>& heads)
{
    const unsigned char* at = data;
    const unsigned char* const end = data + std::max(size, 0);
    const int64_t first = block * kHeadsBlockIds;
    int64_t id = first;
    bool any = false;
    while (at < end) {
        uint64_t step = 0;
        uint64_t sentence = 0;
        uint64_t occurrence = 0;
        if (!ReadHead(at, end, step, sentence, occurrence))
            return false;
        // A step of 0 is right only for the first head, which may be the block's first id; later
        // it would repeat an id. Testing the step before adding it also keeps a huge number from
        // overflowing the id.
        if (step >= uint64_t(kHeadsBlockIds) || (any && step == 0))
            return false;
        id += int64_t(step);
        const int64_t s = Unfolded(sentence);
        const int64_t o = Unfolded(occurrence);
        if (id >= first + kHeadsBlockIds || s < INT32_MIN || s > INT32_MAX || o < INT32_MIN || o > INT32_MAX)
            return false;
        heads.push_back({ int32_t(id), int32_t(s), int32_t(o) });
        any = true;
    }
    return true;
}

// Takes one entry per occurrence, sorted. Sentences 5, 5, 9 become 5 (folded), 2, 4, 1: the first
// id, its count, the distance to the next id, its count.
QByteArray EncodePostings(const std::vector<int32_t>& occurrenceSentences)
{
    QByteArray out;
    out.reserve(qsizetype(occurrenceSentences.size()) * 2);
    int64_t previous = 0;
    bool first = true;
    for (size_t i = 0; i < occurrenceSentences.size();) {
        const int32_t sentence = occurrenceSentences[i];
        size_t end = i + 1;
        while (end < occurrenceSentences.size() && occurrenceSentences[end] == sentence)
            ++end;
        // Only the first id can be negative as written, so it alone has its sign folded; the later
        // distances are above zero in a sorted list.
        if (first) {
            AppendNumber(out, Folded(sentence));
            first = false;
        } else {
            AppendNumber(out, uint64_t(int64_t(sentence) - previous));
        }
        AppendNumber(out, uint64_t(end - i));
        previous = sentence;
        i = end;
    }
    return out;
}

// Replaces the sentences and counts, which DecodePositions then reads. On false the list holds the
// entries before the bad one and should not be used.
bool DecodePostings(const unsigned char* data, int size, PostingList& list)
{
    list.sentences.clear();
    list.counts.clear();
    // Each sentence takes two numbers of at least a byte each.
    list.sentences.reserve(size_t(std::max(size, 0)) / 2);
    list.counts.reserve(size_t(std::max(size, 0)) / 2);
    const unsigned char* at = data;
    const unsigned char* const end = data + std::max(size, 0);
    int64_t sentence = 0;
    while (at < end) {
        uint64_t step = 0;
        uint64_t count = 0;
        if (!ReadNumber(at, end, step) || !ReadNumber(at, end, count))
            return false;
        if (list.sentences.empty())
            sentence = Unfolded(step);
        else if (step > (uint64_t(1) << 33))
            return false; // no two 32-bit ids lie that far apart
        else
            sentence += int64_t(step);
        // The zero step is tested only once a sentence is stored, so a first id of 0 passes while
        // a repeated sentence does not.
        if (count == 0 || count > uint64_t(INT32_MAX) || sentence < INT32_MIN || sentence > INT32_MAX
            || (!list.sentences.empty() && step == 0))
            return false;
        list.sentences.push_back(int32_t(sentence));
        list.counts.push_back(int32_t(count));
    }
    return true;
}

// The sentences are not written, as the counts of EncodePostings already mark where each ends.
// Occurrence ids may fall from one sentence to the next, hence signed steps: (5, 100), (5, 103),
// (9, 40) give 100, 3, -63, each folded.
QByteArray EncodePositions(const std::vector<std::pair<int32_t, int32_t>>& sentenceAndOccurrence)
{
    QByteArray out;
    out.reserve(qsizetype(sentenceAndOccurrence.size()) * 2);
    int64_t previous = 0;
    for (const auto& [sentence, id] : sentenceAndOccurrence) {
        AppendNumber(out, Folded(int64_t(id) - previous));
        previous = id;
    }
    return out;
}

// Call DecodePostings on the same row first, since its counts say how many ids to read for each
// sentence. Counts 2 and 1 make firstOccurrence 0 and 2, with no closing entry after the last.
bool DecodePositions(const unsigned char* data, int size, PostingList& list)
{
    list.occurrenceIds.clear();
    list.firstOccurrence.clear();
    const unsigned char* at = data;
    const unsigned char* const end = data + std::max(size, 0);
    int64_t id = 0;
    for (const int32_t count : list.counts) {
        list.firstOccurrence.push_back(list.occurrenceIds.size());
        for (int32_t k = 0; k < count; ++k) {
            uint64_t step = 0;
            if (!ReadNumber(at, end, step))
                return false;
            const int64_t next = id + Unfolded(step);
            // Within a sentence the ids must ascend; the first id of a sentence (k is 0) may lie
            // below the one before it.
            if (next < INT32_MIN || next > INT32_MAX || (k > 0 && next <= id))
                return false;
            id = next;
            list.occurrenceIds.push_back(int32_t(id));
        }
    }
    // Bytes left over mean that the positions do not match the counts.
    return at == end;
}
