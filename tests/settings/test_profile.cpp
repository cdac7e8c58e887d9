// The profile (INI) file's reading rules, without windows.
#include "settings/Settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ProfileIntegers, ParseLikeTheProfileService)
{
    const struct {
        const char* text;
        int32_t expected;
    } cases[] = {
        { "12", 12 },
        { " 12 ", 12 },
        { "+7", 7 },
        { "-3", -3 },
        { "0x1F", 31 },
        { "0X1f", 31 },
        { "-0x10", -16 },
        { "0xFFFFFFFF", -1 },
        { "0x100000000", 99 },
        { "0x", 99 },
        { "12abc", 99 },
        { "", 99 },
        { "1 2", 99 },
        { "0x 1", 99 },
        { "2147483647", 2147483647 },
        { "2147483648", 99 },
        { "-2147483648", INT32_MIN },
        { "--1", 99 },
        { "٣", 99 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Profile::ParseInt(QString::fromUtf8(c.text), 99), c.expected) << c.text;
}

// The build window's two boxes live in keys of their own and leave the rest of the file alone.
TEST(BuildFlags, AreRememberedInTheirOwnKeys)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_FALSE(ReadBuildFlag(dir.path(), kCappedSentences)); // no file: off
    const QString ini = dir.filePath(QString::fromUtf8(kSettingsFileName));
    ASSERT_TRUE(Profile::WriteString(ini, "Result", "Limit", "3").ok());
    ASSERT_TRUE(SaveBuildFlag(dir.path(), kCappedSentences, true).ok());
    EXPECT_TRUE(ReadBuildFlag(dir.path(), kCappedSentences));
    EXPECT_FALSE(ReadBuildFlag(dir.path(), kDictionaryWordsOnly));
    EXPECT_EQ(Profile::ReadString(ini, "Build", "CappedSentences", {}), QStringLiteral("1"));
    ASSERT_TRUE(SaveBuildFlag(dir.path(), kDictionaryWordsOnly, true).ok());
    ASSERT_TRUE(SaveBuildFlag(dir.path(), kCappedSentences, false).ok());
    EXPECT_FALSE(ReadBuildFlag(dir.path(), kCappedSentences));
    EXPECT_TRUE(ReadBuildFlag(dir.path(), kDictionaryWordsOnly));
    EXPECT_EQ(Profile::ReadInt(ini, "Result", "Limit", 0), 3);
}

// Where the database dialogs start is kept as the folder of the database, with
// blanks at either end of the name intact, beside the other keys.
TEST(LastDatabaseFolder, IsTheFolderOfTheDatabaseUsedLast)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_TRUE(ReadLastDatabaseFolder(dir.path()).isEmpty()); // no file: none
    const QString ini = dir.filePath(QString::fromUtf8(kSettingsFileName));
    ASSERT_TRUE(Profile::WriteString(ini, "Result", "Limit", "3").ok());
    const QString folder = QStringLiteral("/тексты/ базы ");
    ASSERT_TRUE(SaveLastDatabaseFolder(dir.path(), folder + QStringLiteral("/книги.db")).ok());
    EXPECT_EQ(ReadLastDatabaseFolder(dir.path()), folder);
    ASSERT_TRUE(SaveLastDatabaseFolder(dir.path(), QStringLiteral("/другие/a.db")).ok());
    EXPECT_EQ(ReadLastDatabaseFolder(dir.path()), QStringLiteral("/другие"));
    EXPECT_EQ(Profile::ReadInt(ini, "Result", "Limit", 0), 3);
}
