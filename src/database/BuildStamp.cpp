/*
 * Keeps a small record in a sentence database, as rows of strofalin_meta, and turns it into a
 * BuildStamp that can be compared with a loaded dictionary. Reading goes row by row: a key found
 * in one of the two key arrays leads to a field of one of the stamp's two versions, and the two
 * stored_* keys set flags. The writers replace one row per key, so they can be run again;
 * WritePrefixListsVersion alone needs the table to exist already. DictionaryMismatch touches no
 * database and judges only the stamp it is given.
 */
#include "database/BuildStamp.h"

#include "database/SqliteDatabase.h"

namespace {

// The position in the array carries the meaning: source, source version, content version. FieldOf
// and WriteVersion both rely on this order, and kPrefixListsKeys has to follow it too.
const char* const kKeys[] = { "forms_source", "forms_source_version", "forms_content_version" };

// Points into `version`, so the caller can assign the value in place; null means the key belongs
// to another group and the next one is tried.
QString* FieldOf(DictionaryVersion& version, const QString& key, const char* const (&keys)[3])
{
    if (key == QLatin1String(keys[0]))
        return &version.source;
    if (key == QLatin1String(keys[1]))
        return &version.sourceVersion;
    if (key == QLatin1String(keys[2]))
        return &version.contentVersion;
    return nullptr;
}

Status Failure(const SqliteStatement& statement)
{
    return Status::Failed(statement.error());
}

// A query that yields no row gives false, and so does an error, which the returned status then
// tells apart.
Status ReadFlag(SqliteDatabase& db, const char* sql, bool& flag)
{
    SqliteStatement statement(db, QString::fromUtf8(sql));
    flag = statement.Step() && statement.ColumnInt(0) != 0;
    return statement.ok() ? Status::Ok() : Failure(statement);
}

const char* const kStoredWords = "stored_words";
const char* const kStoredSentences = "stored_sentences";
// The dictionary the prefix lists were made with, as kKeys name the stamp's.
const char* const kPrefixListsKeys[] = { "prefix_lists_source", "prefix_lists_source_version",
    "prefix_lists_content_version" };

Status ReadVersion(SqliteDatabase& db, BuildStamp& stamp)
{
    SqliteStatement statement(db, QStringLiteral("select key, value from strofalin_meta"));
    // Keys that match nothing are passed over, so a database with further keys still reads. A flag
    // becomes true only on its exact word; with any other value, or without its row, it stays
    // false.
    while (statement.Step()) {
        const QString key = statement.ColumnText(0);
        if (QString* field = FieldOf(stamp.version, key, kKeys))
            *field = statement.ColumnText(1);
        else if (QString* listed = FieldOf(stamp.prefixLists, key, kPrefixListsKeys))
            *listed = statement.ColumnText(1);
        else if (key == QLatin1String(kStoredWords))
            stamp.everyWord = statement.ColumnText(1) == QLatin1String("every");
        else if (key == QLatin1String(kStoredSentences))
            stamp.wholeSentences = statement.ColumnText(1) == QLatin1String("whole");
    }
    // Step() returns false both at the end of the rows and on an error, so ok() has to be asked
    // before the stamp is relied on.
    return statement.ok() ? Status::Ok() : Failure(statement);
}

// A version's three parts under the three keys.
Status WriteVersion(SqliteDatabase& db, const char* const (&keys)[3], const DictionaryVersion& version)
{
    const QString values[] = { version.source, version.sourceVersion, version.contentVersion };
    SqliteStatement insert(
        db, QStringLiteral("insert or replace into strofalin_meta (key, value) values( :K , :V )"));
    for (int i = 0; i < 3; ++i) {
        // One prepared statement serves all three rows, so it must be reset before each new
        // binding.
        insert.Reset();
        insert.BindText(":K", QString::fromLatin1(keys[i])).BindText(":V", values[i]);
        if (!insert.Run())
            return Failure(insert);
    }
    return Status::Ok();
}

} // namespace

Status ReadBuildStamp(SqliteDatabase& db, BuildStamp& stamp)
{
    // Clears what an earlier read left, since ReadVersion sets only the fields whose rows exist.
    stamp = BuildStamp();
    if (Status status = db.HasTable("strofalin_meta", stamp.hasTable); !status.ok())
        return status;
    // With a record, whether sentences exist tells nothing; not reading it
    // spares the search a walk down the sentence table.
    return stamp.hasTable ? ReadVersion(db, stamp)
                          : ReadFlag(db, "select exists(select 1 from sequences)", stamp.hasSentences);
}

Status WriteBuildStamp(SqliteDatabase& db, const DictionaryVersion& version)
{
    if (Status made = db.Exec(
            QStringLiteral("create table if not exists strofalin_meta (key text primary key, value text)"));
        !made.ok())
        return made;
    return WriteVersion(db, kKeys, version);
}

namespace {

// One key's value, creating the table when missing.
Status WriteValue(SqliteDatabase& db, const char* key, const QString& value)
{
    // The flags can be recorded before any version is, so the table may not be there yet.
    if (Status made = db.Exec(
            QStringLiteral("create table if not exists strofalin_meta (key text primary key, value text)"));
        !made.ok())
        return made;
    SqliteStatement insert(
        db, QStringLiteral("insert or replace into strofalin_meta (key, value) values( :K , :V )"));
    insert.BindText(":K", QString::fromLatin1(key)).BindText(":V", value);
    return insert.Run() ? Status::Ok() : Failure(insert);
}

} // namespace

Status WriteStoredWords(SqliteDatabase& db, bool every)
{
    return WriteValue(db, kStoredWords, every ? QStringLiteral("every") : QStringLiteral("dictionary"));
}

Status WriteStoredSentences(SqliteDatabase& db, bool whole)
{
    return WriteValue(db, kStoredSentences, whole ? QStringLiteral("whole") : QStringLiteral("capped"));
}

Status WritePrefixListsVersion(SqliteDatabase& db, const DictionaryVersion& version)
{
    return WriteVersion(db, kPrefixListsKeys, version);
}

QString DictionaryMismatch(const QString& path, const BuildStamp& stamp, const DictionaryVersion& dictionary)
{
    // Once the table exists, only equal versions pass, even if its rows hold nothing but the flags
    // and the recorded version is empty. The stamp's hasSentences is not read in that case and
    // plays no part here.
    if (stamp.hasTable) {
        if (stamp.version == dictionary)
            return {};
        return QStringLiteral(
            "База данных %1 построена со словарём другой версии (%2), а загружен словарь %3.")
            .arg(path, stamp.version.text(), dictionary.text());
    }
    if (!stamp.hasSentences || !dictionary.known())
        return {};
    return QStringLiteral("База данных %1 построена со словарём другой версии (неизвестной: база создана до "
                          "того, как базы стали запоминать свой словарь), а загружен словарь %2.")
        .arg(path, dictionary.text());
}
