#include "indexing/UnknownWords.h"

#include "database/SqliteDatabase.h"

namespace {

// Rows with a positive id are not ours (the table stays free for other uses):
// such a word gets a negative row of its own.
const QString kSelectNewer = QStringLiteral("select id, word from unknown_words where id< :LOW and id<0");
const QString kInsert = QStringLiteral("insert into unknown_words (id, word) values( :ID , :W )");
const QString kIndex
    = QStringLiteral("create index if not exists unknown_words_word on unknown_words (word)");

} // namespace

Status UnknownWords::Refresh(SqliteDatabase& db)
{
    SqliteStatement select(db, kSelectNewer);
    select.BindInt(":LOW", lowest_);
    while (select.Step()) {
        const int32_t id = select.ColumnInt(0);
        ids_.insert(select.ColumnText(1), id); // the database's word wins over a stale one
        lowest_ = std::min(lowest_, id);
    }
    return select.ok() ? Status::Ok() : Status::Failed(select.error());
}

int32_t UnknownWords::IdOf(const QString& word)
{
    if (const auto known = ids_.constFind(word); known != ids_.cend())
        return *known;
    const int32_t id = --lowest_;
    ids_.insert(word, id);
    new_.emplace_back(id, word);
    return id;
}

Status UnknownWords::StoreNew(SqliteDatabase& db)
{
    if (new_.empty())
        return Status::Ok();
    if (!db.Exec(QStringLiteral("begin immediate")).ok())
        return Status::Failed(db.lastError());
    QString error;
    if (!db.Exec(kIndex).ok())
        error = db.lastError();
    {
        SqliteStatement insert(db, kInsert);
        for (size_t i = 0; error.isEmpty() && i < new_.size(); ++i) {
            insert.Reset();
            insert.BindInt(":ID", new_[i].first).BindText(":W", new_[i].second);
            if (!insert.Run())
                error = insert.error();
        }
    }
    if (error.isEmpty() && db.Exec(QStringLiteral("commit")).ok()) {
        new_.clear();
        return Status::Ok();
    }
    if (error.isEmpty())
        error = db.lastError();
    db.Exec(QStringLiteral("rollback")).IgnoreError(); // the failure above is what counts
    // The ids handed out were not stored; another run may hand them out now.
    ids_.clear();
    new_.clear();
    lowest_ = 0;
    return Status::Failed(error);
}
