// Taking over a portable copy's settings into an installed program's folder.
#include "settings/PortableSettings.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A failed ASSERT leaves just this helper, not the calling test. The parent folder must already
// exist, as opening a file does not create it.
void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The marker text keeps a file that cannot be opened apart from an empty one.
QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(PortableSettingsTest, TakesSettingsQueryAndListWithDatabasesMadeAbsolute)
{
    QTemporaryDir portable;
    QTemporaryDir user;
    // Neither level of this folder exists yet, so the take-over has to create both.
    const QString settings = user.filePath(QStringLiteral("config/Strofalin"));
    const QByteArray ini = "[Result]\r\nBefore=2\r\nLimit=3\r\n[Indexing]\r\nCappedSentences=1\r\n";
    Write(portable.filePath(QStringLiteral("Strofalin.ini")), ini);
    Write(portable.filePath(QStringLiteral("Query.txt")), "\xEF\xBB\xBFищу\r\n");
    // Empty files are enough here, since the list entries just need something that exists under
    // their name.
    Write(portable.filePath(QStringLiteral("books.db")), "");
    QDir(portable.path()).mkdir(QStringLiteral("bases"));
    Write(portable.filePath(QStringLiteral("bases/b.db")), "");
    // A relative entry that exists beside the copy, one that does not, an absolute one, an empty one.
    ASSERT_TRUE(WriteSavedText(portable.filePath(QStringLiteral("DataBases.txt")),
        DatabaseListToFile({ QStringLiteral("books.db"), QStringLiteral("bases/b.db"), QStringLiteral("gone.db"),
            QStringLiteral("/srv/other.db"), QString() }),
        SavedTextEncoding::Utf8Bom)
            .ok());

    ASSERT_TRUE(HoldsPortableSettings(portable.path()));
    const Status taken = TakeOverPortableSettings(portable.path(), settings);
    ASSERT_TRUE(taken.ok()) << taken.message().toStdString();

    // Compared as raw bytes, so the CR LF line ends and the Indexing section must arrive
    // unchanged.
    EXPECT_EQ(Read(settings + QStringLiteral("/Strofalin.ini")), ini);
    EXPECT_EQ(Read(settings + QStringLiteral("/Query.txt")), QByteArray("\xEF\xBB\xBFищу\r\n"));
    SavedText list;
    ASSERT_TRUE(ReadSavedText(settings + QStringLiteral("/DataBases.txt"), list).ok());
    EXPECT_EQ(list.encoding, SavedTextEncoding::Utf8Bom);
    // The two entries found beside the copy gain its folder as a prefix. "gone.db" stays relative
    // because no such file is there, and the absolute and empty entries keep their text and place.
    EXPECT_EQ(DatabaseListFromFile(list.text),
        (QStringList { portable.filePath(QStringLiteral("books.db")), portable.filePath(QStringLiteral("bases/b.db")),
            QStringLiteral("gone.db"), QStringLiteral("/srv/other.db"), QString() }));
    // Reading the settings back through the program's own loader shows that Before=2 takes effect
    // from the new folder.
    EXPECT_EQ(RestoreSettings(settings).options.before, 2);
}

TEST(PortableSettingsTest, KeepsTheUsersListsTheCopyLacksAndRefusesAFolderWithoutSettings)
{
    QTemporaryDir portable;
    QTemporaryDir settings;
    // The user starts with a query and settings but no database list, while the portable folder is
    // still empty.
    Write(settings.filePath(QStringLiteral("Query.txt")), "мой запрос\r\n");
    Write(settings.filePath(QStringLiteral("Strofalin.ini")), "[Result]\r\nBefore=1\r\n");

    // Without an ini file in the copy the take-over must fail, name that file and leave the user's
    // own settings at Before=1.
    const Status refused = TakeOverPortableSettings(portable.path(), settings.path());
    EXPECT_TRUE(refused.failed());
    EXPECT_TRUE(refused.message().contains(QStringLiteral("Strofalin.ini")));
    EXPECT_EQ(Read(settings.filePath(QStringLiteral("Strofalin.ini"))), QByteArray("[Result]\r\nBefore=1\r\n"));

    // Now the copy holds an ini file and nothing else: Before goes from 1 to 4, the user's query
    // survives, and no database list is created.
    Write(portable.filePath(QStringLiteral("Strofalin.ini")), "[Result]\r\nBefore=4\r\n");
    ASSERT_TRUE(TakeOverPortableSettings(portable.path(), settings.path()).ok());
    EXPECT_EQ(Read(settings.filePath(QStringLiteral("Strofalin.ini"))), QByteArray("[Result]\r\nBefore=4\r\n"));
    EXPECT_EQ(Read(settings.filePath(QStringLiteral("Query.txt"))), QByteArray("мой запрос\r\n"));
    EXPECT_FALSE(QFile::exists(settings.filePath(QStringLiteral("DataBases.txt"))));
}
