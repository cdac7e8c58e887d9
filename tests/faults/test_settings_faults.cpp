// The saved lists and the settings file after the fuzzer's findings: what was
// restored must come back unchanged after a save.
#include "FaultFixtures.h"
#include "settings/Settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct MarkedFile {
    const char* name;
    QByteArray mark;
    SavedTextEncoding encoding;
};

void PrintTo(const MarkedFile& file, std::ostream* os)
{
    *os << file.name;
}

class EmptyMarkedList : public ::testing::TestWithParam<MarkedFile> { };

// Found by fuzz_settings: a saved list that holds only its byte-order mark (an
// emptied list) is written back without the mark, so the next start reads it
// in the system encoding instead of the one it had.
TEST_P(EmptyMarkedList, KeepsItsMarkThroughASave)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : { kQueryFileName, kDatabasesFileName }) {
        QFile file(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().mark);
    }
    const RestoredSettings first = RestoreSettings(dir.path());
    ASSERT_EQ(first.queryEncoding, GetParam().encoding);
    ASSERT_EQ(first.databasesEncoding, GetParam().encoding);

    SettingsToSave save;
    save.queryText = first.queryText;
    save.databases = first.databases;
    save.queryEncoding = first.queryEncoding;
    save.databasesEncoding = first.databasesEncoding;
    const Status saved = SaveSettings(dir.path(), save);
    ASSERT_TRUE(saved.ok()) << saved.message().toStdString();

    const RestoredSettings second = RestoreSettings(dir.path());
    EXPECT_EQ(second.queryEncoding, GetParam().encoding) << "Query.txt lost its byte-order mark";
    EXPECT_EQ(second.databasesEncoding, GetParam().encoding) << "DataBases.txt lost its byte-order mark";
}

INSTANTIATE_TEST_SUITE_P(Marks, EmptyMarkedList,
    ::testing::Values(MarkedFile { "Utf8", QByteArray("\xEF\xBB\xBF"), SavedTextEncoding::Utf8Bom },
        MarkedFile { "Utf16LE", QByteArray("\xFF\xFE"), SavedTextEncoding::Utf16LE },
        MarkedFile { "Utf16BE", QByteArray("\xFE\xFF"), SavedTextEncoding::Utf16BE }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
