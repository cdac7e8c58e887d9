// The words' sentence lists: their blobs, and how they are built and go stale.
#include "common/TestDictionary.h"
#include "common/TestSupport.h"
#include "database/BookExtents.h"
#include "database/Maintenance.h"
#include "database/PrefixLists.h"
#include "database/SqliteDatabase.h"
#include "database/WordPostings.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Gives back whatever DecodePostings left in the list, also after a refusal, so a caller that must
// tell the two apart passes ok.
PostingList Decoded(const QByteArray& blob, bool* ok = nullptr)
{
    PostingList list;
    const bool decoded
        = DecodePostings(reinterpret_cast<const unsigned char*>(blob.constData()), int(blob.size()), list);
    if (ok)
        *ok = decoded;
    return list;
}

} // namespace

// EncodePostings takes one sentence id per occurrence, ascending and with repeats, and the blob
// folds each run of equal ids into the sentence and its count.
TEST(WordPostings, BlobsGiveBackEachSentenceWithItsOccurrences)
{
    // In the third case 5, 5, 7, 7, 7, 300000 becomes sentences 5, 7, 300000 with counts 2, 3, 1.
    // The last case puts both ends of the 32-bit range side by side: the step from INT32_MIN to
    // INT32_MAX is 4294967295, which does not fit an int32_t.
    const struct {
        std::vector<int32_t> occurrences;
        std::vector<int32_t> sentences;
        std::vector<int32_t> counts;
    } cases[] = {
        { {}, {}, {} },
        { { 5 }, { 5 }, { 1 } },
        { { 5, 5, 7, 7, 7, 300000 }, { 5, 7, 300000 }, { 2, 3, 1 } },
        { { -3, -3, 0, INT32_MAX }, { -3, 0, INT32_MAX }, { 2, 1, 1 } },
        { { INT32_MIN, INT32_MAX }, { INT32_MIN, INT32_MAX }, { 1, 1 } },
    };
    for (const auto& c : cases) {
        bool ok = false;
        const PostingList list = Decoded(EncodePostings(c.occurrences), &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(list.sentences, c.sentences);
        EXPECT_EQ(list.counts, c.counts);
    }
}

TEST(WordPostings, DamagedBlobsAreRefused)
{
    const QByteArray good = EncodePostings({ 10, 10, 12 });
    const struct {
        const char* what;
        QByteArray blob;
    } cases[] = {
        { "cut inside a number", QByteArray("\x94", 1) },
        { "a sentence without its count", good.left(good.size() - 1) },
        { "no occurrences", QByteArray("\x14\x00", 2) },
        { "the same sentence twice", QByteArray("\x14\x01\x00\x01", 4) },
        { "past the id range", QByteArray("\x80\x80\x80\x80\x10\x01", 6) },
        { "a step past any id", QByteArray("\x02\x01\xff\xff\xff\xff\xff\xff\xff\xff\x7f\x01", 12) },
    };
    for (const auto& c : cases) {
        bool ok = true;
        Decoded(c.blob, &ok);
        EXPECT_FALSE(ok) << c.what;
    }
}

// A phrase reads a list's occurrence ids: one ascending run per sentence,
// as many as the sentence's count.
TEST(WordPostings, PositionsGiveBackTheOccurrencesOfEachSentence)
{
    // Pairs of sentence and occurrence id. Ids need to ascend only within a sentence: 12 in
    // sentence 7 follows 43 in sentence 5, and INT32_MIN in sentence 11 follows INT32_MAX in
    // sentence 9.
    const std::vector<std::pair<int32_t, int32_t>> occurrences
        = { { 5, 40 }, { 5, 43 }, { 7, 12 }, { 9, INT32_MAX }, { 11, INT32_MIN } };
    PostingList list;
    // The positions blob is read against an already decoded list, whose counts 2, 1, 1, 1 say how
    // many ids belong to each sentence, so DecodePostings has to run first on the same sentences.
    const QByteArray sentences = EncodePostings({ 5, 5, 7, 9, 11 });
    ASSERT_TRUE(DecodePostings(
        reinterpret_cast<const unsigned char*>(sentences.constData()), int(sentences.size()), list));
    const QByteArray positions = EncodePositions(occurrences);
    const auto decode = [&](const QByteArray& blob) {
        return DecodePositions(reinterpret_cast<const unsigned char*>(blob.constData()), int(blob.size()), list);
    };
    ASSERT_TRUE(decode(positions));
    EXPECT_EQ(list.occurrenceIds, std::vector<int32_t>({ 40, 43, 12, INT32_MAX, INT32_MIN }));
    // firstOccurrence holds where each sentence's run starts in occurrenceIds: sentence 5 takes
    // places 0 and 1, so 7 starts at 2, 9 at 3 and 11 at 4.
    EXPECT_EQ(list.firstOccurrence, std::vector<size_t>({ 0, 2, 3, 4 }));

    EXPECT_FALSE(decode(positions.left(positions.size() - 1))) << "one id short";
    EXPECT_FALSE(decode(positions + QByteArray(1, '\x02'))) << "one id too many";
    // These five ids fit the counts 2, 1, 1, 1, so the number of ids is right and only the
    // repeated 40 in sentence 5 can cause the refusal.
    EXPECT_FALSE(decode(EncodePositions({ { 5, 40 }, { 5, 40 }, { 7, 12 }, { 9, 1 }, { 11, 2 } })))
        << "the same occurrence twice in a sentence";
}

// A block's heads come back as written, ids anywhere in the block, negative
// blocks too; a blob that is cut, repeats an id or leaves its block is refused.
TEST(WordPostings, HeadsGiveBackEachIdOfTheBlock)
{
    const auto decode = [](const QByteArray& blob, int64_t block, std::vector<WordHead>& heads) {
        return DecodeHeads(reinterpret_cast<const unsigned char*>(blob.constData()), int(blob.size()), block, heads);
    };
    const auto same = [](const std::vector<WordHead>& a, const std::vector<WordHead>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const WordHead& x, const WordHead& y) {
            return x.id == y.id && x.sentence == y.sentence && x.occurrence == y.occurrence;
        });
    };
    // Block b holds the ids from b * kHeadsBlockIds up to, but not including, (b + 1) *
    // kHeadsBlockIds, so block 0 ends here and block -1 runs from -kHeadsBlockIds to -1.
    const int64_t last = kHeadsBlockIds - 1;
    const struct {
        int64_t block;
        std::vector<WordHead> heads;
    } cases[] = {
        { 0, {} },
        { 0, { { 0, 1, 1 }, { 1, 1, 2 }, { int32_t(last), 900000, 14000000 } } },
        { 3, { { int32_t(3 * kHeadsBlockIds + 5), INT32_MAX, INT32_MIN } } },
        { -1, { { int32_t(-kHeadsBlockIds), 2, 3 }, { -5, 7, 8 }, { -1, 7, 9 } } },
    };
    for (const auto& c : cases) {
        std::vector<WordHead> read;
        EXPECT_TRUE(decode(EncodeHeads(c.block, c.heads), c.block, read)) << c.block;
        EXPECT_TRUE(same(read, c.heads)) << c.block;
    }
    const QByteArray two = EncodeHeads(0, { { 4, 1, 1 }, { 9, 2, 2 } });
    // Extra bytes behind a valid blob are read as one more head, so appending them to a good
    // encoding gives a list whose first head is sound and whose next one breaks a rule.
    const struct {
        const char* what;
        QByteArray blob;
        int64_t block;
    } damaged[] = {
        { "cut inside a head", two.left(two.size() - 1), 0 },
        { "the same id twice", EncodeHeads(0, { { 4, 1, 1 } }) + QByteArray("\x00\x02\x02", 3), 0 },
        { "past the block", EncodeHeads(0, { { int32_t(last), 1, 1 } }) + QByteArray("\x01\x02\x02", 3), 0 },
        { "a step past the block", QByteArray("\x80\x40\x02\x02", 4), 0 },
    };
    for (const auto& d : damaged) {
        std::vector<WordHead> read;
        EXPECT_FALSE(decode(d.blob, d.block, read)) << d.what;
    }
}

// A prefix's held words come back as they were written, negative ids (words
// outside the dictionary) before the dictionary's; a blob that is cut or
// does not ascend is refused.
TEST(WordPostings, PrefixWordsComeBackInOrder)
{
    const auto decode = [](const QByteArray& blob, std::vector<WordHead>& heads) {
        return DecodeWordHeads(reinterpret_cast<const unsigned char*>(blob.constData()), int(blob.size()), heads);
    };
    const std::vector<WordHead> cases[] = {
        {},
        { { -70000, 5, 9 }, { -3, 1, 1 }, { 0, 2, 2 }, { 1860333, 900000, 14000000 }, { INT32_MAX, 1, 2 } },
        { { INT32_MIN, INT32_MAX, INT32_MIN } },
    };
    for (const auto& heads : cases) {
        std::vector<WordHead> read;
        EXPECT_TRUE(decode(EncodeWordHeads(heads), read)) << heads.size();
        EXPECT_TRUE(std::equal(read.begin(), read.end(), heads.begin(), heads.end(),
            [](const WordHead& x, const WordHead& y) {
                return x.id == y.id && x.sentence == y.sentence && x.occurrence == y.occurrence;
            }))
            << heads.size();
    }
    const QByteArray two = EncodeWordHeads({ { 4, 1, 1 }, { 9, 2, 2 } });
    // The last case starts from INT32_MAX, the highest id there is, so a further ascending head
    // has to leave the range.
    const struct {
        const char* what;
        QByteArray blob;
    } damaged[] = {
        { "cut inside a head", two.left(two.size() - 1) },
        { "the same id twice", two + QByteArray("\x00\x02\x02", 3) },
        { "past the 32-bit ids", EncodeWordHeads({ { INT32_MAX, 1, 1 } }) + QByteArray("\x01\x02\x02", 3) },
    };
    for (const auto& d : damaged) {
        std::vector<WordHead> read;
        EXPECT_FALSE(decode(d.blob, read)) << d.what;
    }
}

// The heads the index command saves name every held id once with its first
// occurrence, as the lists' index gives them: forms and initial forms, in
// blocks of their own, negative ids too.
TEST(WordPostings, HeadsNameTheFirstOccurrenceOfEachHeldId)
{
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.NewDatabase("heads.db");
    // Lies in block 3, well away from the small ids, so the heads of one column spread over more
    // than one block.
    const int64_t far = 3 * kHeadsBlockIds + 17;
    // The words rows are occurrence id, form id, initial form id and sentence id. Rows 2, 3 and 7
    // all hold form 7; its head must name the lowest of them, row 2 in sentence 1, which is
    // expected below as 7:1:2.
    ASSERT_TRUE(ExecSql(path,
        QStringLiteral("insert into books values (1, 'a.txt', 'A', 10);"
                       "insert into sequences values (1, 'раз', 1), (2, 'два', 1), (3, 'три', 1);"
                       "insert into words values (1, 8, 70, 1), (2, 7, 70, 1), (3, 7, 70, 2), (4, %1, %1, 2),"
                       "(5, -1, -1, 2), (6, -9000, -9000, 3), (7, 7, 70, 3), (8, %1, 7, 3);")
            .arg(far)
            .toUtf8()
            .constData()));
    ASSERT_TRUE(RunMaintenanceOn(MaintenanceCommand::CreateIndexes, path).ok());
    SqliteDatabase db;
    ASSERT_TRUE(db.Open(path).ok());
    bool has = false;
    ASSERT_TRUE(HasWordHeads(db, has).ok() && has);
    for (const char* column : { "forms", "initforms" }) {
        QStringList read;
        // A column name cannot be bound as a parameter, so it goes into the text. Blocks in
        // ascending order, with ids ascending inside each, make the collected heads ascend by id
        // across blocks, which is the order of the expected lists.
        SqliteStatement blocks(db, QStringLiteral("select block, %1 from word_postings_heads order by block").arg(column));
        while (blocks.Step()) {
            int size = 0;
            const unsigned char* blob = blocks.ColumnBlob(1, &size);
            std::vector<WordHead> heads;
            ASSERT_TRUE(DecodeHeads(blob, size, blocks.ColumnInt64(0), heads)) << column;
            for (const WordHead& head : heads)
                read << QStringLiteral("%1:%2:%3").arg(head.id).arg(head.sentence).arg(head.occurrence);
        }
        // Row 8 holds far as its form and 7 as its initial form. So 7 comes first in row 2 among
        // the forms but in row 8 among the initial forms, while far keeps its earlier row 4 in
        // both.
        const bool forms = *column == 'f';
        EXPECT_EQ(read,
            forms ? QStringList({ "-9000:3:6", "-1:2:5", "7:1:2", "8:1:1", QStringLiteral("%1:2:4").arg(far) })
                  : QStringList({ "-9000:3:6", "-1:2:5", "7:3:8", "70:1:1", QStringLiteral("%1:2:4").arg(far) }))
            << column;
    }
}

// Built from the rows by the index command, dropped by the drop command, and
// stale from the first change to an occurrence or a sentence's place.
TEST(WordPostings, FollowTheIndexesAndGoStaleWhenTheRowsChange)
{
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.NewDatabase("lists.db");
    ASSERT_TRUE(ExecSql(path,
        "insert into books values (1, 'a.txt', 'A', 10), (2, 'b.txt', 'B', 20);"
        "insert into sequences values (1, 'раз', 1), (2, 'два', 1), (3, 'три', 2);"
        "insert into words values (1, 7, 70, 1), (2, 7, 70, 1), (3, 8, 70, 2), (4, 7, 70, 3), (5, -1, -1, 3);"));
    const auto present = [&] {
        SqliteDatabase db;
        bool has = false;
        EXPECT_TRUE(db.Open(path).ok() && HasWordPostings(db, has).ok());
        return has;
    };
    EXPECT_FALSE(present());
    ASSERT_TRUE(RunMaintenanceOn(MaintenanceCommand::CreateIndexes, path).ok());
    EXPECT_TRUE(present());
    // Rows 1, 2 and 4 hold form 7, giving 7:70:3; row 3 gives 8:70:1. The negative form -1 gets a
    // list too.
    EXPECT_EQ(QueryRows(path,
                  "select form_id || ':' || initform_id || ':' || occurrences from word_postings "
                  "order by form_id"),
        QStringList({ "-1:-1:1", "7:70:3", "8:70:1" }));
    {
        SqliteDatabase db;
        ASSERT_TRUE(db.Open(path).ok());
        SqliteStatement seven(db, "select sentences from word_postings where form_id=7");
        ASSERT_TRUE(seven.Step());
        int size = 0;
        const unsigned char* blob = seven.ColumnBlob(0, &size);
        PostingList list;
        ASSERT_TRUE(DecodePostings(blob, size, list));
        EXPECT_EQ(list.sentences, std::vector<int32_t>({ 1, 3 }));
        EXPECT_EQ(list.counts, std::vector<int32_t>({ 2, 1 }));
    }
    // The books' runs are saved as the probing finds them.
    {
        SqliteDatabase db;
        ASSERT_TRUE(db.Open(path).ok());
        // ReadSaved takes the runs the index command stored, Read finds them by probing. Sentences
        // 1 and 2 belong to book 1 and sentence 3 to book 2, so both must give two runs.
        BookExtents saved;
        BookExtents probed;
        ASSERT_TRUE(saved.ReadSaved(db).ok());
        ASSERT_TRUE(probed.Read(db).ok());
        ASSERT_EQ(saved.runs().size(), 2u);
        for (int run = 0; run < 2; ++run) {
            int64_t savedWords = -1;
            int64_t probedWords = -2;
            ASSERT_TRUE(saved.Words(db, run, savedWords).ok());
            ASSERT_TRUE(probed.Words(db, run, probedWords).ok());
            EXPECT_EQ(savedWords, probedWords) << run;
            EXPECT_EQ(saved.runs()[size_t(run)].lastSentenceId, probed.runs()[size_t(run)].lastSentenceId);
            EXPECT_EQ(saved.runs()[size_t(run)].bookId, probed.runs()[size_t(run)].bookId);
        }
    }

    // The changes pile up in one database, so their ids must suit what the earlier ones left: row
    // 1 is gone when row 2 is updated, and sentence 2 still belongs to book 1 until the last one.
    const char* const changes[] = {
        "insert into words values (6, 8, 70, 3)",
        "delete from words where id=1",
        "update words set form_id=9 where id=2",
        "insert into sequences values (4, 'четыре', 2)",
        "update sequences set book_id=2 where id=2",
    };
    // The lists are built anew before each change, so each present() that turns false is due to
    // that one change alone.
    for (const char* change : changes) {
        ASSERT_TRUE(RunMaintenanceOn(MaintenanceCommand::CreateIndexes, path).ok());
        ASSERT_TRUE(present());
        ASSERT_TRUE(ExecSql(path, change)) << change;
        EXPECT_FALSE(present()) << change;
    }
    // A change elsewhere leaves them current.
    ASSERT_TRUE(RunMaintenanceOn(MaintenanceCommand::CreateIndexes, path).ok());
    // Neither a sentence's text nor the unknown words enter the lists, which rest on the words
    // rows and on the book of each sentence.
    ASSERT_TRUE(ExecSql(path, "update sequences set sequence='раз!' where id=1; insert into unknown_words values (-5, 'x')"));
    EXPECT_TRUE(present());

    ASSERT_TRUE(RunMaintenanceOn(MaintenanceCommand::DropIndexes, path).ok());
    EXPECT_FALSE(present());
    // The pattern also covers what stands beside the lists, such as word_postings_state,
    // word_postings_books and word_postings_heads; none of them may remain.
    EXPECT_EQ(QueryRows(path, "select name from sqlite_master where name like 'word_postings%'"), QStringList());
}

// Lists of another shape than this version builds are not used (the index
// command makes them anew): without the positions column, or with a covering
// index of other columns.
TEST(WordPostings, ListsOfAnotherShapeAreNotUsed)
{
    // The empty change is the control: it shows that untouched lists are accepted, so a false for
    // the others comes from their change.
    const char* const changes[] = {
        "",
        "alter table word_postings drop column positions",
        "drop index word_postings_initform_id; "
        "create index word_postings_initform_id on word_postings (initform_id, first_sentence_id)",
        "drop table word_postings_books",
        "delete from word_postings_state",
        "drop table word_postings_heads", // lists made before the heads: used without them
    };
    for (const char* change : changes) {
        ProgramFolder folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.NewDatabase("shape.db");
        ASSERT_TRUE(ExecSql(path,
            "insert into books values (1, 'a.txt', 'A', 10); insert into sequences values (1, 'раз', 1);"
            "insert into words values (1, 1, 70, 70);"));
        ASSERT_TRUE(RunMaintenanceOn(MaintenanceCommand::CreateIndexes, path).ok());
        ASSERT_TRUE(ExecSql(path, change)) << change;
        SqliteDatabase db;
        bool has = false;
        ASSERT_TRUE(db.Open(path).ok() && HasWordPostings(db, has).ok()) << change;
        // True is expected only for the empty change and for the dropped heads table; the other
        // four must give false while HasWordPostings itself still succeeds.
        EXPECT_EQ(has, *change == 0 || QByteArray(change).contains("heads")) << change;
    }
}
