#include "search/SentenceWords.h"

#include <algorithm>

namespace {

const char* const kFormsDown
    = "select sequence_id, form_id from words where id< :O order by id desc";
const char* const kInitFormsDown
    = "select sequence_id, initform_id from words where id< :O order by id desc";
const char* const kFormsUp = "select sequence_id, form_id from words where id>= :O order by id";
const char* const kInitFormsUp = "select sequence_id, initform_id from words where id>= :O order by id";
const char* const kFormInSentence = "select id from words where form_id= :ID and sequence_id= :S limit 1";
const char* const kInitFormInSentence
    = "select id from words where initform_id= :ID and sequence_id= :S limit 1";

} // namespace

SentenceWords::SentenceWords(SqliteDatabase& db, bool exact)
    : db_(db)
    , exact_(exact)
    , up_(db, QString::fromUtf8(exact ? kFormsUp : kInitFormsUp))
    , inSentence_(db, QString::fromUtf8(exact ? kFormInSentence : kInitFormInSentence))
{
}

QString SentenceWords::error() const
{
    return down_ && !down_->ok() ? down_->error() : !up_.ok() ? up_.error() : inSentence_.error();
}

bool SentenceWords::FindOccurrence(const std::vector<int32_t>& ids, int32_t sentence, int32_t& occurrence)
{
    for (const int32_t id : ids) {
        inSentence_.Reset();
        inSentence_.BindInt(":ID", id).BindInt(":S", sentence);
        const bool found = inSentence_.Step();
        if (found)
            occurrence = inSentence_.ColumnInt(0);
        inSentence_.Reset();
        if (found)
            return true;
        if (!inSentence_.ok())
            return false;
    }
    return false;
}

bool SentenceWords::Read(int32_t sentence, int32_t occurrence, std::vector<int32_t>& ids, bool first)
{
    ids.clear();
    if (!first) {
        if (!down_)
            down_.emplace(db_, QString::fromUtf8(exact_ ? kFormsDown : kInitFormsDown));
        down_->Reset();
        down_->BindInt(":O", occurrence);
        while (down_->Step() && down_->ColumnInt(0) == sentence)
            ids.push_back(down_->ColumnInt(1));
        std::reverse(ids.begin(), ids.end());
        const bool read = down_->ok();
        down_->Reset();
        if (!read)
            return false;
    }
    up_.Reset();
    up_.BindInt(":O", occurrence);
    while (up_.Step() && up_.ColumnInt(0) == sentence)
        ids.push_back(up_.ColumnInt(1));
    const bool read = up_.ok();
    up_.Reset();
    return read;
}
