// Databases and text files whose names hold spaces, quotes, a leading "-",
// Cyrillic letters, or 250 characters.
#include "FaultFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

struct AwkwardName {
    const char* label;
    QString name; // used for the folder and the text file
    QString databaseName; // the database's name without ".db"; name when empty

    QString database() const
    {
        return (databaseName.isEmpty() ? name : databaseName) + QStringLiteral(".db");
    }
};

void PrintTo(const AwkwardName& name, std::ostream* os)
{
    *os << name.label;
}

// 250 characters in all, with the extension; a file-name component holds at most 255 bytes.
QString LongName(const QString& extension)
{
    return QString(250 - extension.size(), u'n') + extension;
}

class AwkwardPaths : public ::testing::TestWithParam<AwkwardName> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        FillFixtureDictionary(dictionary);
    }

    // Indexes one text into one database, both under the awkward names, and
    // checks that the file is stored whole under its exact path and found.
    void IndexAndSearch(const QString& database, const QString& text)
    {
        RecordingSteps steps;
        RunIndexing(folder, database, { Listed(text) }, steps, dictionary);
        ASSERT_TRUE(steps.ended);
        EXPECT_TRUE(steps.status.ok()) << steps.status.message().toStdString();
        EXPECT_EQ(steps.messages, QStringList());
        EXPECT_EQ(StoredSentences(database, text), 2);
        EXPECT_EQ(DatabaseProblems(database), QStringList());
        const SearchOutcome found = SearchDatabase(database, QStringLiteral("раму"), dictionary);
        EXPECT_EQ(found.failures, QStringList());
        EXPECT_EQ(found.fragments, 1);
    }

    ProgramFolder folder;
    WORDS_CHECKER dictionary;
};

TEST_P(AwkwardPaths, AbsolutePaths)
{
    const QString& name = GetParam().name;
    const QString database = folder.NewDatabase(name + u'/' + GetParam().database());
    const QString text = folder.WriteFile(name + u'/' + name + QStringLiteral(".txt"), SampleText(name));
    IndexAndSearch(database, text);
}

// Paths as typed relative to the working folder: a name that starts with "-"
// must not reach the shell as an option.
TEST_P(AwkwardPaths, RelativePaths)
{
    const QString& name = GetParam().name;
    folder.NewDatabase(GetParam().database());
    folder.WriteFile(name + QStringLiteral(".txt"), SampleText(name));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.dir()));
    IndexAndSearch(GetParam().database(), name + QStringLiteral(".txt"));
    QDir::setCurrent(previous);
}

INSTANTIATE_TEST_SUITE_P(Names, AwkwardPaths,
    ::testing::Values(AwkwardName { "Spaces", QStringLiteral("мои  тексты и базы "), {} },
        AwkwardName { "Quotes", QStringLiteral("say \"hi\" it's `x` $(true)"), {} },
        AwkwardName { "LeadingDash", QStringLiteral("-rf --help"), {} },
        AwkwardName { "Cyrillic", QStringLiteral("Война и мир, том первый"), {} },
        // Two 250-character components would pass SQLite's 512-byte path limit.
        AwkwardName { "LongName", LongName(QStringLiteral(".txt")).chopped(4), QString(200, u'n') },
        AwkwardName { "Separators", QStringLiteral("a|b;c'd\\e"), {} }),
    [](const auto& info) { return std::string(info.param.label); });

// A database named with 250 characters cannot have its rollback journal
// ("-journal" makes 258, over the 255 a name may hold here): writing must be
// refused with the path named, the file left as it was, and it can still be searched.
TEST(LongDatabaseName, RefusedWithTheNameAndLeftIntact)
{
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    WORDS_CHECKER dictionary;
    FillFixtureDictionary(dictionary);
    const QString database = folder.NewDatabase(LongName(QStringLiteral(".db")));
    ASSERT_TRUE(QFileInfo::exists(database));
    QFile file(database);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();
    file.close();

    RecordingSteps steps;
    const QString text = folder.WriteFile(QStringLiteral("text.txt"), SampleText(QStringLiteral("x")));
    RunIndexing(folder, database, { Listed(text) }, steps, dictionary);
    ASSERT_TRUE(steps.ended);
    if (steps.status.ok()) {
        // A file system that allows longer names simply stores it.
        EXPECT_EQ(DatabaseProblems(database), QStringList());
        return;
    }
    EXPECT_TRUE(steps.status.message().contains(database)) << steps.status.message().toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), original);
    EXPECT_EQ(SearchDatabase(database, QStringLiteral("раму"), dictionary).failures, QStringList());
}

} // namespace
