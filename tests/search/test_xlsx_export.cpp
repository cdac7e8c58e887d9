// The spreadsheet export as a real reader (openpyxl) opens it: every cell text,
// exactly as written, the header frozen, the totals on a sheet of their own.
#include "common/XlsxReading.h"
#include "search/ResultExport.h"
#include "search/XlsxExport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The first line has a book and two word forms, whose 650 and 51 add up to its 701 occurrences.
// The second sets no counts, books or forms, to show what a line without hits looks like.
QList<LineTotals> SomeTotals()
{
    LineTotals first;
    first.queryLine = QStringLiteral("сказал");
    first.databasePath = QStringLiteral("/базы/ru-lit.db");
    first.sentences = 695;
    first.occurrences = 701;
    BookTotals book;
    book.book = { 1, QStringLiteral("Бесы"), QStringLiteral("/книги/besy.txt") };
    book.words = 250000;
    book.sentences = 247;
    book.occurrences = 250;
    first.books = { book };
    first.forms = { { QStringLiteral("сказал"), 650 }, { QStringLiteral("сказала"), 51 } };
    LineTotals second;
    second.queryLineIndex = 1;
    second.queryLine = QStringLiteral("=кот");
    second.databasePath = first.databasePath;
    return { first, second };
}

// The header is the sheet's first row, so it goes in front of the data rows before the two are
// compared.
QList<QStringList> WithHeader(const ExportTable& table)
{
    QList<QStringList> rows { table.columns };
    rows.append(table.rows);
    return rows;
}

TEST(XlsxExport, EveryCellReadsBackAsTheTextWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString longText = QStringLiteral("Длинное предложение, ").repeated(1000); // 21,000 characters
    // The emoji takes two UTF-16 units in a QString and starts at the last unit that fits, so a
    // plain cut at the limit would split the pair.
    const QString overLimit = QStringLiteral("ж").repeated(kXlsxCellLimit - 1) + QStringLiteral("😀конец");
    // Cells a spreadsheet would take for formulas, numbers, dates or truth values.
    ExportTable table { { QStringLiteral("Запрос"), QStringLiteral("Текст"), QStringLiteral("Ещё") },
        {
            { QStringLiteral("=1+1"), QStringLiteral("-- Сказал он, -- и ушёл."), QStringLiteral("+7 495") },
            { QStringLiteral("@SUM(A1)"), QStringLiteral("=HYPERLINK(\"http://x\";\"y\")"),
                QStringLiteral("-1") },
            { QStringLiteral("007"), QStringLiteral("1e5"), QStringLiteral("TRUE") },
            { QStringLiteral("01.02.2024"), QStringLiteral("«Ёлки», \"кавычки\", запятые"), QString() },
            { QStringLiteral("две\nстроки"), QStringLiteral("  пробелы по краям  "),
                QStringLiteral("таб\tвнутри") },
            { QStringLiteral("CR LF\r\nи CR\rодин"), longText, QStringLiteral("_x0041_ не буква A") },
            { QString(), QStringLiteral("emoji 😀 и ё"), QStringLiteral("'апостроф") },
        } };
    const QString path = dir.filePath(QStringLiteral("результаты.xlsx"));
    const XlsxWritten written = WriteXlsxFile(path, table, SomeTotals());
    ASSERT_TRUE(written.status.ok()) << written.status.message().toStdString();
    // Zero here also shows that the 21,000-character text fits in a cell uncut.
    EXPECT_EQ(written.cutCells, 0);

    const ReadWorkbook workbook = ReadXlsx(path);
    ASSERT_EQ(workbook.error, QString());
    ASSERT_EQ(workbook.sheets.size(), 2);
    const ReadSheet& results = workbook.sheets.at(0);
    EXPECT_EQ(results.name, QStringLiteral("Результаты"));
    EXPECT_EQ(results.freeze, QStringLiteral("A2")) << "the header row stays in view";
    // The mismatches come back as a list of texts, so comparing with an empty list prints the
    // differing cells when the test fails.
    EXPECT_EQ(SheetMismatches(results, WithHeader(table)), QStringList());
    // Widths follow the texts: the long column is the widest, none is left at the default.
    ASSERT_EQ(results.widths.keys(), QStringList({ "A", "B", "C" }));
    EXPECT_GT(results.widths.value("B"), results.widths.value("A"));
    EXPECT_GT(results.widths.value("A"), 8);

    const ReadSheet& totals = workbook.sheets.at(1);
    EXPECT_EQ(totals.name, QStringLiteral("Итоги"));
    // The expected rows come from the same function the export's totals are built to match; their
    // actual content is pinned down in the next test.
    EXPECT_EQ(SheetMismatches(totals, TotalsSheetRows(SomeTotals())), QStringList());

    // A field longer than a cell holds is cut at the limit, a character never split, and counted.
    table.rows = { { overLimit, QStringLiteral("б"), QString() } };
    // The same path is written a second time, now without totals, so what is read next must come
    // from this call.
    const XlsxWritten cut = WriteXlsxFile(path, table, {});
    ASSERT_TRUE(cut.status.ok()) << cut.status.message().toStdString();
    EXPECT_EQ(cut.cutCells, 1);
    const ReadWorkbook cutBook = ReadXlsx(path);
    ASSERT_EQ(cutBook.error, QString());
    // The whole emoji is dropped rather than halved, so the cell ends one unit below the limit.
    // The expected row leaves out the empty third cell.
    EXPECT_EQ(SheetMismatches(cutBook.sheets.at(0),
                  { table.columns, { overLimit.left(kXlsxCellLimit - 1), QStringLiteral("б") } }),
        QStringList());
}

TEST(XlsxExport, TotalsSheetListsLinesBooksAndForms)
{
    const QString db = QStringLiteral("/базы/ru-lit.db");
    // Blank rows separate three tables: lines, books and word forms. The line without hits appears
    // with zeros in the first and adds no row to the other two. The rate counts sentences, not
    // occurrences: 247 * 1000000 / 250000 = 988.00. With no totals, three headers and two blank
    // rows make five.
    EXPECT_EQ(TotalsSheetRows(SomeTotals()),
        QList<QStringList>({
            { "Запрос", "База данных", "Предложений", "Вхождений" },
            { "сказал", db, "695", "701" },
            { "=кот", db, "0", "0" },
            {},
            { "Запрос", "База данных", "Книга", "Файл", "Предложений", "Вхождений", "Слов в книге",
                "Предложений на миллион слов" },
            { "сказал", db, "Бесы", "/книги/besy.txt", "247", "250", "250000", "988.00" },
            {},
            { "Запрос", "База данных", "Словоформа", "Вхождений" },
            { "сказал", db, "сказал", "650" },
            { "сказал", db, "сказала", "51" },
        }));
    // Without totals the three headers stay.
    EXPECT_EQ(TotalsSheetRows({}).size(), 5);
}

TEST(XlsxExport, WrittenWholeOrNotAtAll)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ExportTable table { { QStringLiteral("a") }, { { QStringLiteral("b") } } };
    // The extension is matched without regard to case and must come last in the name.
    EXPECT_TRUE(IsXlsxPath(QStringLiteral("/x/Итоги.XLSX")));
    EXPECT_FALSE(IsXlsxPath(QStringLiteral("/x/итоги.xlsx.csv")));

    // An existing file is replaced.
    const QString path = dir.filePath(QStringLiteral("old.xlsx"));
    {
        // The inner block closes the file before the export replaces it. Its content is no
        // workbook, so reading one back proves that the old bytes are gone.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ASSERT_TRUE(WriteXlsxFile(path, table, {}).status.ok());
    const ReadWorkbook read = ReadXlsx(path);
    ASSERT_EQ(read.error, QString());
    EXPECT_EQ(SheetMismatches(read.sheets.at(0), { { "a" }, { "b" } }), QStringList());

    // A failure says why and names the file; nothing is left behind.
    const QString missing = dir.filePath(QStringLiteral("нет/папки.xlsx"));
    // The parent folder does not exist, so the write has to fail. The message must give the full
    // path, then a colon and the reason.
    const Status failed = WriteXlsxFile(missing, table, {}).status;
    EXPECT_TRUE(failed.failed());
    EXPECT_TRUE(failed.message().startsWith(QStringLiteral("Не удалось записать файл ") + missing + ": "))
        << failed.message().toStdString();
    EXPECT_FALSE(QFile::exists(missing));
}

// The CSV export writes the same bytes as before the spreadsheet joined it.
TEST(XlsxExport, CsvStaysAsItWas)
{
    // Book, file and both contexts stay unset and must come out as empty fields without quotes.
    ResultRecord record;
    record.queryLine = QStringLiteral("кот");
    record.database = QStringLiteral("/б,д.db");
    record.hitSentenceId = 3;
    // Comma, quotes and a line break in one field: the field must be quoted, its inner quotes
    // doubled and the line break kept as it is.
    record.hitSentence = QStringLiteral("-- \"Кот\",\r\nсказал.");
    record.matchedWords = { QStringLiteral("Кот") };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("r.csv"));
    ASSERT_TRUE(WriteResultsCsvFile(path, { record }).ok());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is opened without text mode, so the byte order mark and the CR LF row ends are
    // compared exactly as stored.
    EXPECT_EQ(file.readAll(),
        QStringLiteral("\uFEFFЗапрос,База данных,Книга,Файл,Номер предложения,Контекст до,Предложение,"
                       "Контекст после,Найденные слова\r\n"
                       "кот,\"/б,д.db\",,,3,,\"-- \"\"Кот\"\",\r\nсказал.\",,Кот\r\n")
            .toUtf8());
}

} // namespace
