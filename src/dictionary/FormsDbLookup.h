#pragma once

#include "common/Status.h"
#include "dictionary/WordLookup.h"

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// Looks words up in forms.db itself, one indexed query per word, instead of
// loading three million forms into memory first: what a console search of a
// few words needs. forms.db holds one row per written form, keyed by (word, id),
// so "where word = :W" reads one short range of the key and gives exactly the
// row the in-memory dictionary would find. Used by one thread at a time.
class FormsDbLookup final : public WordLookup {
public:
    FormsDbLookup() = default;
    ~FormsDbLookup() override;
    FormsDbLookup(const FormsDbLookup&) = delete;
    FormsDbLookup& operator=(const FormsDbLookup&) = delete;

    // Opens forms.db read-only, checks its format and reads its version. A
    // failure says why, in the loader's words ("Словарь не загружен: ...").
    Status Open(const QString& formsDbPath);

    bool IsReady() const override { return stmt_ != nullptr; }
    bool Find(QStringView word, int32_t& id, int32_t& initformId) const override;
    DictionaryVersion version() const override { return version_; }
    void VisitPrefix(QStringView prefix, const PrefixVisitor& visit) const override;
    void FindFormTexts(QHash<int32_t, QString>& texts) const override;

private:
    Status Fail(const QString& reason);
    void ReadInOneGo();

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    sqlite3_stmt* prefixStmt_ = nullptr;
    DictionaryVersion version_;
};
