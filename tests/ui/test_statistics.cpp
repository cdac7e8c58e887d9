// Widget tests of what the main window tells about a search beyond its
// fragments: the count in the status bar, the limit and sample boxes, and the
// tab «Статистика» with its tables and charts. The search job is stood in for
// at the window's seam (its steps Count, Append and Finish), with totals made
// by hand; every file lives in a temporary folder.
#include "common/TestDictionary.h"
#include "common/TestSupport.h"
#include "search/SearchFragment.h"
#include "search/SearchTotals.h"
#include "ui/AppState.h"
#include "ui/Charts.h"
#include "ui/MessageBoxes.h"
#include "ui/StatisticsPanel.h"
#include "ui/TForm1.h"
#include "ui/TotalsTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Stands in for real message boxes, which would block a test until somebody closed them. Each call
// is kept as its kind, a colon and the text, so a test can check both what was said and, with an
// empty list, that nothing was.
class AnsweringBoxes final : public MessageBoxHandler {
public:
    QStringList texts;
    // Given back by Question. It starts as false, so a question counts as refused unless a test
    // sets it otherwise.
    bool answer = false;

    void Information(QWidget*, const QString& text, const QString&) override
    {
        texts.append("information:" + text);
    }
    void Error(QWidget*, const QString& text, const QString&) override { texts.append("error:" + text); }
    bool Question(QWidget*, const QString& text, const QString&, bool) override
    {
        texts.append("question:" + text);
        return answer;
    }
};

// Builds one book's totals by hand. The sentence count follows from the hit list, but occurrences
// are passed separately because one sentence can hold the word more than once: the first book
// below has 3 hits and 4 occurrences.
BookTotals Book(int32_t id, const QString& title, const QString& file, int64_t words, int32_t first,
    int32_t last, QList<int32_t> hits, int64_t occurrences)
{
    BookTotals book;
    book.book = BookInfo { id, title, file };
    book.words = words;
    book.firstSentenceId = first;
    book.lastSentenceId = last;
    // The size has to be read before the list is moved into the book further down, as a moved-from
    // list no longer holds the hits.
    book.sentences = hits.size();
    book.occurrences = occurrences;
    book.hitSentenceIds = std::move(hits);
    return book;
}

// «сказал» in three books: two with rows in `books` and the sentences of none.
// Per million words: 3000, 500 and 0 (the last book's length is unknown).
LineTotals SaidTotals(const QString& database, int line = 0)
{
    LineTotals totals;
    totals.queryLineIndex = line;
    totals.queryLine = QStringLiteral("сказал");
    totals.databasePath = database;
    // The sentence ranges follow one another without overlap: 1 to 100, 101 to 400, then 401
    // alone. The rates come from hits over words: 3 / 1000 gives 3000 per million, 2 / 4000 gives
    // 500. The tab in the second title is there for the copy test, which expects a blank in its
    // place.
    totals.books = {
        Book(1, QStringLiteral("Первая книга"), QStringLiteral("/t/first.txt"), 1000, 1, 100, { 10, 20, 90 },
            4),
        Book(2, QStringLiteral("Вторая,\tдлинная книга"), QStringLiteral("/t/second.txt"), 4000, 101, 400,
            { 150, 390 }, 2),
        Book(-1, QString(), QString(), 0, 401, 401, { 401 }, 1),
    };
    // These sums must agree with the lists: 3 + 2 + 1 sentences, 4 + 2 + 1 occurrences by book and
    // again 4 + 2 + 1 by form. Change a book or a form and these numbers, with the expected texts
    // in the tests, change too.
    totals.sentences = 6;
    totals.occurrences = 7;
    totals.forms = { { QStringLiteral("сказали"), 4 }, { QStringLiteral("сказал"), 2 },
        { QStringLiteral("сказала"), 1 } };
    return totals;
}

// Takes line index, query text and database path from the totals, so that a fragment and the
// totals it belongs to name the same search. The click test relies on that match.
SearchFragment Fragment(
    const LineTotals& totals, int32_t hit, const BookInfo& book, QList<FragmentSentence> sentences)
{
    SearchFragment fragment;
    fragment.queryLineIndex = totals.queryLineIndex;
    fragment.queryLine = totals.queryLine;
    fragment.databasePath = totals.databasePath;
    fragment.hitSentenceId = hit;
    fragment.book = book;
    fragment.sentences = std::move(sentences);
    return fragment;
}

// The first three hits, as a limit of 3 in sentence order shows them.
QList<SearchFragment> ShownFragments(const LineTotals& totals)
{
    // Reads books 0 and 1 without a check, so the totals passed in need at least two books.
    const BookInfo first = totals.books.at(0).book;
    const BookInfo second = totals.books.at(1).book;
    return {
        Fragment(totals, 10, first,
            { { 10, QStringLiteral("Он сказал: «Да».") }, { 11, QStringLiteral("Все молчали.") } }),
        Fragment(totals, 20, first, { { 20, QStringLiteral("Сказали и ушли.") } }),
        Fragment(totals, 150, second, { { 150, QStringLiteral("Она сказала правду.") } }),
    };
}

// Reads the cells in the row order the table shows now, so the result reflects the current sort.
// Each row must have an item in this column, since item() is dereferenced unchecked.
QStringList Column(const QTableWidget* table, int column)
{
    QStringList cells;
    for (int row = 0; row < table->rowCount(); ++row)
        cells.append(table->item(row, column)->text());
    return cells;
}

// Sorts the way a user does, with a mouse click in the middle of the header section. The position
// is relative to the viewport, so the table must be laid out and the column scrolled into view, or
// the click misses it.
void ClickHeader(QTableWidget* table, int column)
{
    QHeaderView* header = table->horizontalHeader();
    const QPoint middle(
        header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
}

// The selection of the box as text with "\n" line breaks.
QString SelectedText(const QPlainTextEdit* box)
{
    // Qt separates the paragraphs of selectedText() with U+2029 rather than a line feed, so a
    // plain comparison with "\n" would fail without the replacement.
    QString text = box->textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

// A file that can't be opened gives the same empty array as an empty file, so callers have to
// compare the contents with something that isn't empty.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives each test its own folder, recorded message boxes and, on request, a main window. Tests of
// the window go through Open, and Search then plays the job's part; tests of the tab alone use
// ShownPanel and need no window.
class StatisticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetMessageBoxHandler(&boxes);
    }
    void TearDown() override
    {
        // The window was built on a reference to the state, so it has to go first. The handler is
        // taken away last, so a box raised while the window is being destroyed is still recorded.
        form.reset();
        state.reset();
        SetMessageBoxHandler(nullptr);
    }
    TForm1& Open()
    {
        // A second call acts as a restart: the old window is gone before its state is replaced,
        // while the folder stays, so the new window finds the settings the old one saved.
        form.reset();
        state = std::make_unique<AppState>();
        form = std::make_unique<TForm1>(*state, TForm1Options { dir.path(), false });
        form->show();
        return *form;
    }
    // What the search job tells the window for one line in one database.
    void Search(
        TForm1& w, const QList<LineTotals>& lines, const QList<SearchFragment>& fragments, int searches = 1)
    {
        // The dictionary belongs to the state, and Open makes a new state, so it is built once per
        // opened window and reused by later calls on the same one.
        if (!state->dictionary.IsReady()) {
            // A failed ASSERT leaves only this helper. The test goes on without any results and
            // then fails at its own checks.
            ASSERT_TRUE(BuildDictionary(
                state->dictionary, { { 1, "сказал", 1 }, { 2, "сказала", 1 }, { 3, "сказали", 1 } }));
        }
        for (const LineTotals& line : lines)
            w.Count(line);
        // An empty list is not handed over at all; the window then hears only Count and Finish.
        if (!fragments.isEmpty())
            w.Append(fragments);
        // Finish gets the number of fragments shown, which is independent of the sentence counts
        // passed to Count. That is how a test can have 0 sentences found and 3 shown.
        w.Finish(int32_t(fragments.size()), searches);
        QCoreApplication::processEvents();
    }
    // Shows the tab by itself, without a main window, and passes ownership to the caller. The
    // panel must outlive the table and chart pointers a test takes from it.
    std::unique_ptr<StatisticsPanel> ShownPanel(const LineTotals& totals)
    {
        auto panel = std::make_unique<StatisticsPanel>();
        panel->resize(900, 500);
        panel->SetTotals({ totals });
        panel->show();
        // Header clicks and chart sizes depend on a finished layout, so the panel has to be on
        // screen first. EXPECT is used because ASSERT can't stand in a function that returns a
        // value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        return panel;
    }
    QString File(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    AnsweringBoxes boxes;
    // Declared before the window, so that even without TearDown the members would be destroyed in
    // the right order, window first.
    std::unique_ptr<AppState> state;
    std::unique_ptr<TForm1> form;
};

// ---- Status bar ------------------------------------------------------------------

TEST_F(StatisticsTest, StatusBarSaysHowManySentencesAnswerAndHowManyAreShown)
{
    const LineTotals said = SaidTotals(File("a.db"));
    // Every line and database counts, shown or not; the noun agrees with the number.
    struct Case {
        QList<int64_t> sentences; // per line and database
        const char* expected;
    };
    // The numbers walk through the Russian plural forms: 1 and 21 take the singular, 2 the form
    // for two to four, 0, 5, 11 and 112 the genitive plural. 11 and 112 catch a rule that looks at
    // the last digit alone. The expected count is the sum over the list, as in 695 + 12000 =
    // 12695.
    const Case cases[] = {
        { {}, "Найдено: 0 предложений (показано 3)" },
        { { 1 }, "Найдено: 1 предложение (показано 3)" },
        { { 2, 0 }, "Найдено: 2 предложения (показано 3)" },
        { { 4, 1 }, "Найдено: 5 предложений (показано 3)" },
        { { 11 }, "Найдено: 11 предложений (показано 3)" },
        { { 20, 1 }, "Найдено: 21 предложение (показано 3)" },
        { { 112 }, "Найдено: 112 предложений (показано 3)" },
        { { 695, 12000 }, "Найдено: 12 695 предложений (показано 3)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        TForm1& w = Open();
        QList<LineTotals> lines;
        for (int64_t sentences : c.sentences) {
            LineTotals line = said;
            // Each line gets a path of its own, 0.db, 1.db and so on. Only the sentence count is
            // overridden; the book list still describes 6 hits, so the expected text holds only if
            // the bar adds up this field.
            line.databasePath = File(QStringLiteral("%1.db").arg(lines.size()));
            line.sentences = sentences;
            lines.append(line);
        }
        Search(w, lines, ShownFragments(said), 7);
        QString shown = w.PanelText(1);
        shown.replace(QChar(0xA0), u' '); // thousands stand apart by a no-break space
        EXPECT_EQ(shown, QString::fromUtf8(c.expected));
        EXPECT_EQ(w.PanelText(2), QStringLiteral("Запросов всего: 7"));
        // Both the window and its statistics tab must hold the lines in the order Count delivered
        // them, including those with no sentences.
        EXPECT_EQ(w.lastTotals(), lines);
        EXPECT_EQ(w.Statistics->totals(), lines);
        // The panel is wide enough for a five-digit count: nothing is cut.
        EXPECT_TRUE(w.StatusPanels[1]->toolTip().isEmpty()) << w.StatusPanels[1]->text().toStdString();
    }
}

// ---- Limit and sample ----------------------------------------------------------------

TEST_F(StatisticsTest, LimitBoxTakesAnyNumberFromOneTo100000AndKeepsItsList)
{
    TForm1& w = Open();
    // A combo box has a line edit only while it is editable, hence the null check before the
    // typing starts.
    QLineEdit* edit = w.ComboBox3->lineEdit();
    ASSERT_NE(edit, nullptr);
    struct Case {
        const char* typed;
        const char* shown; // what the box takes of it
        int32_t limit; // what the search is asked
        const char* fixed; // the box after the search read it
    };
    // Two stages are told apart here. While typing, a key that would leave the allowed form is
    // refused: "-5" loses its minus and "100001" its last digit. Reading the request then settles
    // what is left: 0 is raised to 1 and an empty box becomes 20.
    const Case cases[] = {
        { "250", "250", 250, "250" },
        { "100000", "100000", 100000, "100000" },
        { "100001", "10000", 10000, "10000" }, // the last digit is refused
        { "999999", "99999", 99999, "99999" },
        { "0", "0", 1, "1" },
        { "", "", 20, "20" },
        { "abc", "", 20, "20" },
        { "-5", "5", 5, "5" },
        { "7", "7", 7, "7" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The box is emptied and filled by key presses because refusal happens key by key; setting
        // the text from code would not test it.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(w.ComboBox3->currentText(), QString::fromUtf8(c.shown));
        // This call also writes the settled number back into the box, so the text as typed has to
        // be checked before it and the final text after it.
        EXPECT_EQ(w.ReadSearchRequest({ QStringLiteral("мир") }).options.limit, c.limit);
        EXPECT_EQ(w.ComboBox3->currentText(), QString::fromUtf8(c.fixed));
    }
    // Enter takes a typed number without adding it to the list, and puts right what is unfinished.
    for (const char* typed : { "0", "250", "30" }) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromUtf8(typed));
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // By default an editable combo box adds a text confirmed with Enter to its list; the unlisted
    // 250 must not do so here. The index checked next belongs to 30, the last number typed.
    EXPECT_EQ(w.ComboBox3->count(), 19);
    EXPECT_EQ(w.ComboBox3->currentIndex(), 11) << "a listed value typed in selects it";
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QStringLiteral("0"));
    QTest::keyClick(edit, Qt::Key_Return);
    // Enter alone turns 0 into 1, with no search request read in between.
    EXPECT_EQ(w.ComboBox3->currentText(), "1");
    // The list still works as a list.
    w.ComboBox3->setCurrentIndex(18);
    // Position 18 is the last of the 19 entries and stands for 100.
    EXPECT_EQ(w.ReadSearchRequest({}).options.limit, 100);

    // A typed number survives a restart; the list position beside it is the
    // largest listed value below it, for older versions of the program.
    w.ComboBox3->setEditText(QStringLiteral("250"));
    // The settings are checked after closing, as that is when the window is expected to have saved
    // them. 250 lies above the last listed value, 100, so the position stored beside it is 18.
    ASSERT_TRUE(w.close());
    const QByteArray ini = ReadBytes(File("Strofalin.ini"));
    EXPECT_TRUE(ini.contains("Limit=18\r\n")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("LimitValue=250\r\n")) << ini.toStdString();
    TForm1& again = Open();
    EXPECT_EQ(again.ComboBox3->currentText(), "250");
    EXPECT_EQ(again.ReadSearchRequest({}).options.limit, 250);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
}

TEST_F(StatisticsTest, SampleChoiceReachesTheSearchOptionsAndSurvivesARestart)
{
    TForm1& w = Open();
    ASSERT_EQ(w.SampleLabel->text(), QStringLiteral("Выборка:"));
    ASSERT_EQ(w.SampleLabel->buddy(), w.SampleBox);
    ASSERT_EQ(w.SampleBox->count(), 3);
    EXPECT_EQ(w.SampleBox->itemText(0), QStringLiteral("по порядку"));
    EXPECT_EQ(w.SampleBox->itemText(1), QStringLiteral("поровну из каждой книги"));
    EXPECT_EQ(w.SampleBox->itemText(2), QStringLiteral("случайная"));
    EXPECT_EQ(w.SampleBox->currentIndex(), 0) << "today's order stays the default";

    // Must stand in the order of the box's entries, because the loop uses one index for both.
    const SampleOrder expected[] = { SampleOrder::First, SampleOrder::Books, SampleOrder::Random };
    for (int i = 0; i < 3; ++i) {
        w.SampleBox->setCurrentIndex(i);
        EXPECT_EQ(w.ReadSearchRequest({}).options.sample, expected[i]) << i;
    }
    // A random sample of its own for every search.
    QSet<uint32_t> seeds;
    // Duplicates collapse in the set. Only more than one distinct seed is asked for, since two
    // random seeds may happen to be equal, while four equal ones are next to impossible.
    for (int i = 0; i < 4; ++i)
        seeds.insert(w.ReadSearchRequest({}).options.seed);
    EXPECT_GT(seeds.size(), 1);

    ASSERT_TRUE(w.close());
    // The loop above left the box at its last entry, so position 2 is what gets saved.
    EXPECT_TRUE(ReadBytes(File("Strofalin.ini")).contains("Sample=2\r\n"));
    TForm1& again = Open();
    EXPECT_EQ(again.SampleBox->currentText(), QStringLiteral("случайная"));
    EXPECT_EQ(again.ReadSearchRequest({}).options.sample, SampleOrder::Random);
    // A position out of range reads as the default.
    ASSERT_TRUE(again.close());
    QFile ini(File("Strofalin.ini"));
    // Opening for writing empties the file, so the next start finds the sample position alone. It
    // is written after the window has closed, or the save on closing would replace it. 7 lies
    // outside the positions 0 to 2.
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Result]\r\nSample=7\r\n");
    ini.close();
    EXPECT_EQ(Open().SampleBox->currentIndex(), 0);
}

// ---- Tables ------------------------------------------------------------------------------

TEST_F(StatisticsTest, TablesListBooksAndFormsAndSortByAClickOnTheHeader)
{
    const auto panel = ShownPanel(SaidTotals(File("a.db")));
    TotalsTable* books = panel->BooksTable;
    TotalsTable* forms = panel->FormsTable;
    // At first in the totals' order: books as the database has them, forms most frequent first.
    EXPECT_EQ(
        Column(books, 1), QStringList({ "Первая книга", "Вторая,\tдлинная книга", "(книга не указана)" }));
    // Thousands are grouped with a no-break space, so an ordinary space in the expected text would
    // not match. The unnamed book has 0 words, and its rate must come out as 0,0 although there is
    // nothing to divide by.
    EXPECT_EQ(
        Column(books, 4), QStringList({ QStringLiteral("1\u00A0000"), QStringLiteral("4\u00A0000"), "0" }));
    EXPECT_EQ(Column(books, 3), QStringList({ QStringLiteral("3\u00A0000,0"), "500,0", "0,0" }));
    EXPECT_EQ(Column(forms, 0), QStringList({ "сказали", "сказал", "сказала" }));
    // Each share is taken from the 7 occurrences: 4 / 7 is 57,1 percent, 2 / 7 is 28,6 and 1 / 7
    // is 14,3.
    EXPECT_EQ(Column(forms, 2), QStringList({ "57,1", "28,6", "14,3" }));
    EXPECT_EQ(panel->Summary->text(), QStringLiteral("6 предложений, 7 вхождений, книг: 3"));

    struct Case {
        TotalsTable* table;
        int column;
        // The column read back to recognise the rows, which may differ from the one clicked: the
        // book number identifies a book whatever the table is sorted by.
        int shownColumn;
        QStringList ascending;
    };
    const Case cases[] = {
        { books, 3, 0, { "3", "2", "1" } }, // per million: 0, 500, 3000
        { books, 2, 0, { "3", "2", "1" } }, // sentences: 1, 2, 3
        { books, 0, 0, { "1", "2", "3" } }, // back to the database's order
        { books, 4, 0, { "3", "1", "2" } }, // words: 0, 1000, 4000 (as numbers, not as text)
        { forms, 0, 0, { "сказал", "сказала", "сказали" } },
        { forms, 1, 0, { "сказала", "сказал", "сказали" } },
        { forms, 2, 1, { "1", "2", "4" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table->horizontalHeaderItem(c.column)->text().toStdString());
        ClickHeader(c.table, c.column);
        QStringList ascending = Column(c.table, c.shownColumn);
        // Which way the first click sorts depends on the column's and the table's earlier state,
        // so the test looks at the indicator and clicks once more if the order is descending. From
        // there the next click must give the exact reverse, which works because no two rows share
        // a value in the columns tested.
        if (c.table->horizontalHeader()->sortIndicatorOrder() == Qt::DescendingOrder) {
            ClickHeader(c.table, c.column);
            ascending = Column(c.table, c.shownColumn);
        }
        EXPECT_EQ(ascending, c.ascending);
        ClickHeader(c.table, c.column);
        QStringList descending = c.ascending;
        std::reverse(descending.begin(), descending.end());
        EXPECT_EQ(Column(c.table, c.shownColumn), descending) << "a second click turns the order round";
    }

    // A new search keeps the sort the user chose.
    ClickHeader(books, 3);
    // The direction is read rather than assumed, for the reason above. The new totals hold the
    // same books, so the row order afterwards tells only whether the sort was kept.
    const Qt::SortOrder order = books->horizontalHeader()->sortIndicatorOrder();
    panel->SetTotals({ SaidTotals(File("b.db")) });
    EXPECT_EQ(books->horizontalHeader()->sortIndicatorSection(), 3);
    EXPECT_EQ(Column(books, 0),
        order == Qt::AscendingOrder ? QStringList({ "3", "2", "1" }) : QStringList({ "1", "2", "3" }));
}

TEST_F(StatisticsTest, TablesCopyTheSelectedRowsAsTabSeparatedTextUnderTheHeader)
{
    const auto panel = ShownPanel(SaidTotals(File("a.db")));
    TotalsTable* books = panel->BooksTable;
    ClickHeader(books, 2); // sentences, ascending: the book of no row first
    if (books->horizontalHeader()->sortIndicatorOrder() != Qt::AscendingOrder)
        ClickHeader(books, 2);
    ASSERT_EQ(Column(books, 0), QStringList({ "3", "2", "1" }));

    // Rows 0 and 2 as shown; numbers without the thousands gap, a tab in a title made a blank.
    books->setFocus();
    books->clearSelection();
    books->selectRow(0);
    // Adds the third row to the selection without dropping the first. A second selectRow could
    // replace it, and the test needs a gap between the rows to show that the unselected one is
    // left out.
    books->selectionModel()->select(
        books->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Emptied first, so that text left from an earlier copy can't make the check pass.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(books, Qt::Key_C, Qt::ControlModifier);
    const QString header = QStringLiteral("№\tКнига\tПредложений\tНа миллион слов\tСлов в книге\tФайл\n");
    // The rows come in shown order, book 3 before book 1. The unnamed book has no file, so its
    // line ends with a tab and an empty last cell, which keeps the columns aligned when pasted.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
        header
            + QStringLiteral(
                "3\t(книга не указана)\t1\t0,0\t0\t\n1\tПервая книга\t3\t3000,0\t1000\t/t/first.txt\n"));

    // The context menu: the selected rows, or the whole table.
    const auto chooseInMenu = [&](const QString& caption) {
        // The menu is expected to hold up sendEvent below until it closes, so the choice is queued
        // beforehand and runs inside the menu's own event loop. The caption is captured by value
        // because the timer runs the lambda later.
        QTimer::singleShot(0, [caption] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (QAction* action : menu->actions()) {
                if (action->text() == caption) {
                    // The menu is closed before the action runs, and the lambda then returns at
                    // once without touching the menu or its actions again.
                    menu->close();
                    action->trigger();
                    return;
                }
            }
            // Closed on failure as well; an open menu would leave the test waiting instead of
            // failing.
            menu->close();
            ADD_FAILURE() << "no menu item " << caption.toStdString();
        });
        const QPoint at = books->viewport()->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, books->viewport()->mapToGlobal(at));
        QApplication::sendEvent(books->viewport(), &event);
    };
    books->clearSelection();
    books->selectRow(1);
    QGuiApplication::clipboard()->clear();
    chooseInMenu(QStringLiteral("Копировать"));
    // The table is still sorted by sentences, where the second book is in the middle, so row 1 is
    // that book. Its title shows the tab turned into a blank.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
        header + QStringLiteral("2\tВторая, длинная книга\t2\t500,0\t4000\t/t/second.txt\n"));
    chooseInMenu(QStringLiteral("Копировать всю таблицу"));
    // Four line ends are the header and three books, though only one row is selected: this command
    // ignores the selection.
    EXPECT_EQ(QGuiApplication::clipboard()->text().count(u'\n'), 4);

    panel->FormsTable->setFocus();
    panel->FormsTable->selectAll();
    QTest::keyClick(panel->FormsTable, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
        QStringLiteral("Форма\tВхождений\tДоля, %\nсказали\t4\t57,1\nсказал\t2\t28,6\nсказала\t1\t14,3\n"));
}

// ---- Charts ------------------------------------------------------------------------------

TEST_F(StatisticsTest, ClickOnADispersionMarkShowsThatFragmentInTheResults)
{
    TForm1& w = Open();
    w.resize(1200, 900);
    const LineTotals said = SaidTotals(File("a.db"));
    // Same query line and same sentence ids as the first totals, differing only in the database
    // path. The later click on this line depends on that.
    const LineTotals other = SaidTotals(File("b.db"));
    const QList<SearchFragment> fragments = ShownFragments(said);
    // Both totals are counted, but the fragments all come from a.db.
    Search(w, { said, other }, fragments);
    ASSERT_EQ(w.lastFragments().size(), 3);
    StatisticsPanel* panel = w.Statistics;
    ASSERT_EQ(panel->LineBox->count(), 2);
    EXPECT_EQ(panel->LineBox->itemText(0), QStringLiteral("«сказал» — a.db"));
    w.ResultViews->setCurrentWidget(panel);
    QCoreApplication::processEvents();
    TotalsCharts* charts = panel->Charts;
    // The buttons that change the result box are for the fragments' tab.
    EXPECT_FALSE(w.BitBtn5->isEnabled());
    EXPECT_FALSE(w.BitBtn6->isEnabled());

    struct Case {
        // A mark is the position of the book in the totals, counted from 0, and the id of the hit
        // sentence: { 1, 150 } is the second book's first hit.
        DispersionMark mark;
        int dx; // from the mark's line
        QString selected; // empty: the click shows nothing
    };
    // The hit sentence of the fragment is selected.
    const QString first = QStringLiteral("Он сказал: «Да».");
    const QString second = QStringLiteral("Сказали и ушли.");
    const QString third = QStringLiteral("Она сказала правду.");
    // The clicks go from 20 to 10 and back, so the selection has to change each time. The last
    // case needs marks 10 and 20 to lie well over 15 pixels apart, which is why the window's width
    // matters.
    const Case cases[] = {
        { { 0, 20 }, 0, second }, { { 0, 10 }, 0, first },
        { { 0, 20 }, 2, second }, // a little beside the mark still hits it
        { { 1, 150 }, -2, third }, { { 0, 10 }, 15, QString() }, // between two marks: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected.toStdString() + " at " + std::to_string(c.mark.sentenceId));
        w.ResultViews->setCurrentWidget(panel);
        // Moving the cursor drops the selection of the previous case, so one found afterwards must
        // come from this click.
        w.Memo2->moveCursor(QTextCursor::Start);
        const std::optional<QPoint> point = charts->MarkPoint(c.mark);
        ASSERT_TRUE(point.has_value());
        QTest::mouseClick(charts, Qt::LeftButton, Qt::NoModifier, *point + QPoint(c.dx, 0));
        if (c.selected.isEmpty()) {
            EXPECT_EQ(w.ResultViews->currentWidget(), panel);
            EXPECT_FALSE(w.Memo2->textCursor().hasSelection());
            continue;
        }
        EXPECT_EQ(w.ResultViews->currentWidget(), w.Memo2);
        EXPECT_EQ(SelectedText(w.Memo2), c.selected);
        // The selection is in view.
        EXPECT_TRUE(w.Memo2->viewport()->rect().contains(w.Memo2->cursorRect().center()));
    }

    // A hit beyond the limit has no fragment: the status bar says so.
    w.ResultViews->setCurrentWidget(panel);
    // Sentence 390 is the second book's other hit, so it has a mark, but the shown fragments end
    // at 150.
    QTest::mouseClick(charts, Qt::LeftButton, Qt::NoModifier, *charts->MarkPoint({ 1, 390 }));
    EXPECT_EQ(w.ResultViews->currentWidget(), panel);
    EXPECT_EQ(
        w.PanelText(3), QStringLiteral("Предложение 390 не среди показанных фрагментов (их больше лимита)"));

    // The other database's totals: the same sentence ids, but none of its fragments shown.
    panel->ShowLine(1);
    // Sentence 20 is shown for a.db, so a lookup by sentence id alone would jump to a fragment of
    // the wrong database. The path has to match too.
    QTest::mouseClick(charts, Qt::LeftButton, Qt::NoModifier, *charts->MarkPoint({ 0, 20 }));
    EXPECT_EQ(
        w.PanelText(3), QStringLiteral("Предложение 20 не среди показанных фрагментов (их больше лимита)"));

    // A fragment the user cleared from the box.
    panel->ShowLine(0);
    // The handler is called directly because its button is disabled while the statistics tab is
    // open. The search still has its fragment for sentence 20, so the message must differ from the
    // one for hits beyond the limit.
    w.BitBtn5Click();
    QTest::mouseClick(charts, Qt::LeftButton, Qt::NoModifier, *charts->MarkPoint({ 0, 20 }));
    EXPECT_EQ(w.PanelText(3), QStringLiteral("Фрагмент предложения 20 убран из поля результатов"));
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
}

TEST_F(StatisticsTest, PictureSavesAsPngAndSvgThatReadBack)
{
    const auto panel = ShownPanel(SaidTotals(File("a.db")));
    QString chosen;
    // Replaces the file dialog. The lambda holds a reference, so setting `chosen` before a click
    // decides where that click saves; `chosen` must live as long as the panel may call it.
    panel->choosePictureFile = [&] { return chosen; };

    chosen = File("picture.png");
    panel->SavePictureClick();
    const QImage png(chosen);
    ASSERT_FALSE(png.isNull());
    const QImage expected = panel->Charts->Picture();
    EXPECT_GE(png.width(), TotalsCharts::kPictureMinWidth);
    // QImage compares the format along with the pixels, so both pictures are brought to one format
    // first.
    EXPECT_EQ(png.convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32));
    // Two blank pictures would also be equal, so the pixels that are not white are counted to show
    // that something was drawn.
    int painted = 0;
    for (int y = 0; y < png.height(); ++y) {
        for (int x = 0; x < png.width(); ++x)
            painted += png.pixel(x, y) != qRgb(255, 255, 255);
    }
    EXPECT_GT(painted, 1000) << "bars, strips, marks and titles";

    chosen = File("picture.svg");
    panel->SavePictureClick();
    QFile svgFile(chosen);
    ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
    QXmlStreamReader svg(&svgFile);
    ASSERT_TRUE(svg.readNextStartElement()) << svg.errorString().toStdString();
    EXPECT_EQ(svg.name(), QStringLiteral("svg"));
    // Nothing resized the panel between the two saves, so the SVG must have the same size as the
    // PNG.
    EXPECT_EQ(
        svg.attributes().value("viewBox"), QStringLiteral("0 0 %1 %2").arg(png.width()).arg(png.height()));
    QStringList texts;
    while (!svg.atEnd()) {
        // readElementText leaves the reader at the end of the element, from where the loop goes
        // on. Including child elements matters because text nested in them would otherwise raise
        // an error.
        if (svg.readNext() == QXmlStreamReader::StartElement && svg.name() == QStringLiteral("text"))
            texts.append(svg.readElementText(QXmlStreamReader::IncludeChildElements).simplified());
    }
    // The loop also ends on malformed XML, since atEnd() is true after an error, so a broken file
    // shows up only here.
    EXPECT_FALSE(svg.hasError()) << svg.errorString().toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Предложений на миллион слов книги")))
        << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Первая книга"))) << texts.join(u'|').toStdString();

    // An existing file is replaced only when the user says so.
    const QByteArray before = ReadBytes(chosen);
    boxes.answer = false;
    panel->SavePictureClick();
    // `chosen` still names the SVG just written. One entry in the list also proves that the two
    // earlier saves, to new files, asked nothing, and that no error follows a refusal.
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts.front().startsWith(QStringLiteral("question:Файл")));
    EXPECT_EQ(ReadBytes(chosen), before);

    // A folder that is not there: said, nothing written.
    boxes.texts.clear();
    chosen = File("missing/picture.png");
    panel->SavePictureClick();
    // The file does not exist, so no question about replacing it may come first: the error is the
    // only box.
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts.front().startsWith(QStringLiteral("error:Не удалось записать рисунок в файл")))
        << boxes.texts.front().toStdString();
    EXPECT_FALSE(QFile::exists(chosen));
}

TEST_F(StatisticsTest, LongTitlesAndManyBooksScrollDownInsteadOfWidening)
{
    LineTotals many = SaidTotals(File("a.db"));
    many.books.clear();
    for (int i = 0; i < 80; ++i) {
        // Each book gets a thousand ids of its own: the first 1 to 1000, the last 79001 to 80000.
        // Its hits lie 5 and 500 after the start, for the last book 79006 and 79501.
        const int32_t first = i * 1000 + 1;
        many.books.append(
            Book(i + 1, QStringLiteral("Очень длинное название книги номер %1, ").arg(i + 1).repeated(8),
                QStringLiteral("/t/%1.txt").arg(i + 1), 50000, first, first + 999, { first + 5, first + 500 },
                2));
    }
    const auto panel = ShownPanel(many);
    QCoreApplication::processEvents();
    QScrollArea* area = panel->ChartsArea;
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0) << "eighty books are taller than the panel";
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << "long titles are cut, not widening the charts";
    const QImage picture = panel->Charts->Picture();
    EXPECT_EQ(picture.width(), std::max(panel->Charts->width(), int(TotalsCharts::kPictureMinWidth)));
    // A lower bound on the height: each of the 80 books needs at least a text line in the bars and
    // another in the strips, so the picture holds the whole chart and not just the part in view.
    EXPECT_GT(picture.height(), 2 * 80 * panel->Charts->fontMetrics().height());
    // The last book's marks are still where a click finds them.
    const std::optional<QPoint> last = panel->Charts->MarkPoint({ 79, 79 * 1000 + 501 });
    ASSERT_TRUE(last.has_value());
    // MarkAt must undo MarkPoint even far below the visible part. The mark is index 79 with
    // sentence 79501, the second hit of the last book.
    EXPECT_EQ(panel->Charts->MarkAt(*last), (DispersionMark { 79, 79 * 1000 + 501 }));
}

// ---- A real search ---------------------------------------------------------------------

// «мир» in every sentence: 1 to 4 in the first book, 5 and 6 in the second,
// one word each, as indexing stores them (occurrences in sentence order).
QString MakeTwoBookDatabase(const QString& path)
{
    // The result is that of MakeIndexedDatabase; the caller takes an empty string as success.
    QString sql = QStringLiteral("insert into books(id, filename, title, filesize) values "
                                 "(1, '/t/a.txt', 'Первая', 10), (2, '/t/b.txt', 'Вторая', 10);");
    for (int id = 1; id <= 6; ++id) {
        // One id serves as sentence and word, so the words lie in sentence order. Each word has
        // form 3, which must be the id of «мир» in the dictionary the test builds. The second
        // number puts sentences 1 to 4 in book 1 and the rest in book 2.
        sql += QStringLiteral(
            "insert into sequences(id, sequence, book_id) values (%1, 'Мир %1.', %2);"
            "insert into words(id, form_id, initform_id, sequence_id) values (%1, 3, 3, %1);")
                   .arg(id)
                   .arg(id <= 4 ? 1 : 2);
    }
    return MakeIndexedDatabase(path, sql);
}

QList<int32_t> ShownHits(const TForm1& w)
{
    QList<int32_t> hits;
    for (const SearchFragment& fragment : w.lastFragments())
        hits.append(fragment.hitSentenceId);
    return hits;
}

TEST_F(StatisticsTest, RealSearchCountsEveryAnsweringSentenceAndTheSampleChoosesWhichAreShown)
{
    TForm1& w = Open();
    // Built here because this test doesn't go through Search. «мира» shares the initial form but
    // does not occur in the database, so the forms table must list «мир» alone.
    ASSERT_TRUE(BuildDictionary(state->dictionary, { { 3, "мир", 3 }, { 4, "мира", 3 } }));
    const QString database = File("two.db");
    ASSERT_EQ(MakeTwoBookDatabase(database), QString());
    w.ListBox1->addItem(database);
    w.Memo1->setPlainText(QStringLiteral("мир"));
    // Two of the six answering sentences fit the limit, so the choice of sample makes a visible
    // difference.
    w.ComboBox3->setEditText(QStringLiteral("2"));

    // По порядку: the first book's first two; поровну: one from each book.
    const QList<int32_t> expected[] = { { 1, 2 }, { 1, 5 } };
    for (int sample = 0; sample < 3; ++sample) {
        SCOPED_TRACE(w.SampleBox->itemText(sample).toStdString());
        w.SampleBox->setCurrentIndex(sample);
        w.BitBtn1Click();
        // Checked before waiting, while the new search is still to report. On the first pass there
        // is nothing to clear; from the second on, this shows that the old totals are gone.
        EXPECT_TRUE(w.Statistics->totals().isEmpty())
            << "the last search's statistics go when a search starts";
        w.WaitForSearch();
        QCoreApplication::processEvents();
        const QList<int32_t> shown = ShownHits(w);
        if (sample < 2) {
            EXPECT_EQ(shown, expected[sample]);
        } else {
            // Which two hits a random sample takes can't be foretold, so only their number and
            // order are checked. The size is asserted because both elements are read next.
            ASSERT_EQ(shown.size(), 2);
            EXPECT_LT(shown[0], shown[1]) << "a random sample is shown in sentence order";
        }
        // The count stays at 6 for all three samples: the limit and the sample decide what is
        // shown, not what is counted.
        EXPECT_EQ(w.PanelText(1), QStringLiteral("Найдено: 6 предложений (показано 2)"));
        ASSERT_EQ(w.Statistics->totals().size(), 1);
        EXPECT_EQ(Column(w.Statistics->BooksTable, 1), QStringList({ "Первая", "Вторая" }));
        EXPECT_EQ(Column(w.Statistics->BooksTable, 2), QStringList({ "4", "2" }));
        EXPECT_EQ(Column(w.Statistics->FormsTable, 0), QStringList({ "мир" }));
        EXPECT_EQ(Column(w.Statistics->FormsTable, 1), QStringList({ "6" }));
    }

    // A mark of a shown hit selects its fragment; one of a hit not shown says so.
    w.SampleBox->setCurrentIndex(1);
    w.BitBtn1Click();
    w.WaitForSearch();
    w.resize(1200, 900);
    w.ResultViews->setCurrentWidget(w.Statistics);
    QCoreApplication::processEvents();
    TotalsCharts* charts = w.Statistics->Charts;
    // Taking evenly from each book with a limit of 2 shows sentences 1 and 5. So 5 has a fragment
    // to select, while 3, clicked next, was counted but not shown.
    QTest::mouseClick(charts, Qt::LeftButton, Qt::NoModifier, *charts->MarkPoint({ 1, 5 }));
    EXPECT_EQ(w.ResultViews->currentWidget(), w.Memo2);
    EXPECT_EQ(SelectedText(w.Memo2), QStringLiteral("Мир 5."));
    w.ResultViews->setCurrentWidget(w.Statistics);
    QTest::mouseClick(charts, Qt::LeftButton, Qt::NoModifier, *charts->MarkPoint({ 0, 3 }));
    EXPECT_EQ(
        w.PanelText(3), QStringLiteral("Предложение 3 не среди показанных фрагментов (их больше лимита)"));
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
}

} // namespace
