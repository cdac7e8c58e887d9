// Random sentences through the real command script and the real sqlite3: every
// character that can reach a stored sentence, weighted towards those the script
// treats specially, must arrive byte for byte, one row per line.
// STROFALIN_ROUND_TRIP_SEED repeats a failing run; STROFALIN_ROUND_TRIP_ROUNDS
// runs longer.
#include "IndexingFixtures.h"
#include "indexing/RunRedirected.h"

#include <QList>
#include <gtest/gtest.h>
#include <random>
#include <sqlite3.h>

namespace {

// What the sentence splitter can hand on: any UTF-16 code unit but NUL (the
// reader cuts there), tab, CR and LF (the splitter turns them into spaces);
// no space at the start and no two spaces in a row; ".", "!" and "?" only at
// the end. Lone surrogates come through from UTF-16 files.
class SentenceMaker {
public:
    explicit SentenceMaker(uint32_t seed)
        : random_(seed)
    {
    }

    QString Next()
    {
        if (Chance(10))
            return Pick(kWholeSentences);
        QString sentence;
        const int length = Chance(4) ? Between(1, 300) : Between(1, 12);
        while (sentence.size() < length)
            Append(sentence, Chance(2) ? Special() : Any());
        if (Chance(3))
            AppendEnding(sentence);
        return sentence;
    }

private:
    inline static const QStringList kWholeSentences = { QStringLiteral("\""), QStringLiteral("'"),
        QStringLiteral("|"), QStringLiteral("||"), QStringLiteral("-"), QStringLiteral("7"),
        QStringLiteral("|-1"), QStringLiteral("\"|\""), QString(QChar(0xFEFF)), QString(QChar(0x1E)),
        QString(QChar(0x1F)), QString(QChar(0xFE)), QStringLiteral("\"Кавычка в начале") };

    QString Special()
    {
        static const QList<QChar> special = { u'|', u'"', u'\'', QChar(0xFEFF), QChar(0x1E), QChar(0x1F),
            QChar(0xFE), u'-', u'0', u'9', u' ', u',', u';', QChar(0xFFFD), u'\\', QChar(0x01) };
        if (Chance(20))
            return QString(QChar(char16_t(Between(0xD800, 0xDFFF)))); // a lone surrogate
        if (Chance(10))
            return QStringLiteral("😀"); // a pair: a four-byte UTF-8 sequence
        return QString(special[Between(0, int(special.size()) - 1)]);
    }

    QString Any()
    {
        for (;;) {
            const auto unit = char16_t(Chance(2) ? Between(1, 0x7F) : Between(1, 0xFFFF));
            if (unit != u'\t' && unit != u'\r' && unit != u'\n' && !QChar::isSurrogate(unit)
                && !IsTerminator(unit))
                return QString(QChar(unit));
        }
    }

    // Digits and "-" at the end look like the book id; a terminator ends most sentences.
    void AppendEnding(QString& sentence)
    {
        static const QStringList endings
            = { QStringLiteral("1999"), QStringLiteral("-"), QStringLiteral("-5"), QStringLiteral("|2"),
                  QStringLiteral("."), QStringLiteral("?"), QStringLiteral("!"), QStringLiteral("\"") };
        sentence += Pick(endings);
    }

    static bool IsTerminator(char16_t c) { return c == u'.' || c == u'!' || c == u'?'; }

    void Append(QString& sentence, const QString& piece)
    {
        if (piece == u" " && (sentence.isEmpty() || sentence.endsWith(u' ')))
            return;
        sentence += piece;
    }

    QString Pick(const QStringList& list) { return list[Between(0, int(list.size()) - 1)]; }
    bool Chance(int oneIn) { return Between(1, oneIn) == 1; }
    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    std::mt19937 random_;
};

uint32_t EnvNumber(const char* name, uint32_t fallback)
{
    bool ok = false;
    const uint32_t value = qEnvironmentVariable(name).toUInt(&ok);
    return ok ? value : fallback;
}

// Every stored sentence as its raw bytes, by id.
QList<QByteArray> StoredBytes(const QString& database)
{
    QList<QByteArray> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "select sequence from sequences order by id", -1, &statement, nullptr);
        while (statement && sqlite3_step(statement) == SQLITE_ROW)
            rows << QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, 0)),
                sqlite3_column_bytes(statement, 0));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

TEST(ImportRoundTrip, RandomSentencesArriveByteForByte)
{
    const uint32_t seed = EnvNumber("STROFALIN_ROUND_TRIP_SEED", 20240611);
    const uint32_t rounds = EnvNumber("STROFALIN_ROUND_TRIP_ROUNDS", 4);
    SCOPED_TRACE(testing::Message() << "STROFALIN_ROUND_TRIP_SEED=" << seed);
    ProgramFolder program;
    ASSERT_TRUE(program.isValid());
    const QString database = program.NewDatabase("round.db");
    SentenceMaker maker(seed);
    QList<QByteArray> written;
    for (uint32_t round = 0; round < rounds; ++round) {
        // The import file as the indexing job writes it.
        QByteArray sequencesIn("\xEF\xBB\xBF");
        const int bookId = round % 2 ? int(round) : -1;
        for (int i = 0; i < 500; ++i) {
            written << maker.Next().toUtf8();
            sequencesIn += QByteArray::number(written.size()) + '|' + written.last() + '|'
                + QByteArray::number(bookId) + "\r\n";
        }
        program.WriteFile("sequences.in", sequencesIn);
        program.WriteFile("words.in", "\xEF\xBB\xBF");
        const RunOutcome outcome = RunRedirected(program.path("sqlite3"), { database }, program.dir(),
            program.path("sqlite-commands.dat"), program.path("temp.out"), program.path("temp.err"));
        ASSERT_EQ(outcome.exitCode, 0) << program.ReadFile("temp.out").toStdString();
        ASSERT_EQ(program.ReadFile("temp.out"), QByteArray());
    }
    const QList<QByteArray> stored = StoredBytes(database);
    ASSERT_EQ(stored.size(), written.size());
    for (qsizetype i = 0; i < written.size(); ++i)
        ASSERT_EQ(stored[i].toHex(' ').toStdString(), written[i].toHex(' ').toStdString())
            << "sentence id " << i + 1;
    EXPECT_EQ(QueryNumber(database,
                  "select count(*) from sequences where typeof(id) <> 'integer' "
                  "or typeof(book_id) <> 'integer'"),
        0);
}

} // namespace
