/*
 * Shows the statistics of one query line in one database, picked from the totals a search hands
 * over. SetTotals keeps the list and refills the choice box, whose index is also the index into
 * that list; ShowLine then fills the tables, the summary and the charts from the entry Shown
 * finds. Without an entry the same path leaves empty tables and a prompt, which is how the
 * constructor starts. A click on a chart mark goes out as hitChosen, and the save button has the
 * charts write a picture file.
 */
#include "ui/StatisticsPanel.h"

#include "common/CountText.h"
#include "ui/MessageBoxes.h"
#include "ui/TotalsTable.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

const QString kPngFilter = QStringLiteral("Рисунок PNG (*.png)");
const QString kSvgFilter = QStringLiteral("Рисунок SVG (*.svg)");

// A share in percent with one decimal and the Russian decimal comma: 1 of 8 gives "12,5". A zero
// whole gives an empty text instead of a division by zero.
QString Percent(int64_t part, int64_t whole)
{
    return whole > 0 ? QLocale(QLocale::Russian).toString(100.0 * double(part) / double(whole), 'f', 1)
                     : QString();
}

} // namespace

QString LineCaption(const LineTotals& totals)
{
    // Both values go into one arg call, which fills the markers in a single pass; with chained
    // calls a "%2" typed in the query line would be replaced too.
    return QStringLiteral("«%1» — %2").arg(totals.queryLine, QFileInfo(totals.databasePath).fileName());
}

StatisticsPanel::StatisticsPanel(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    LineBox = new QComboBox(this);
    // The width follows the minimum length set below, not the longest caption, so a long query
    // line cannot widen the window.
    LineBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    LineBox->setMinimumContentsLength(16);
    LineBox->setToolTip(QStringLiteral("Строка запроса и база данных, чья статистика показана"));
    auto* lineLabel = new QLabel(QStringLiteral("Запрос:"), this);
    lineLabel->setBuddy(LineBox);
    Summary = new QLabel(this);
    Summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Cut at the right in a narrow window rather than widening it.
    Summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    SavePictureButton = new QPushButton(QStringLiteral("Сохранить рисунок…"), this);
    SavePictureButton->setToolTip(QStringLiteral("Записать графики в файл PNG или SVG"));
    SavePictureButton->setAutoDefault(true);
    top->addWidget(lineLabel);
    top->addWidget(LineBox, 1);
    top->addWidget(Summary, 2);
    top->addWidget(SavePictureButton);
    layout->addLayout(top);

    // The numbers before the file's path, which is long and least often wanted.
    BooksTable = new TotalsTable(
        { QStringLiteral("№"), QStringLiteral("Книга"), QStringLiteral("Предложений"),
            QStringLiteral("На миллион слов"), QStringLiteral("Слов в книге"), QStringLiteral("Файл") },
        this);
    BooksTable->setObjectName(QStringLiteral("BooksTable"));
    FormsTable = new TotalsTable(
        { QStringLiteral("Форма"), QStringLiteral("Вхождений"), QStringLiteral("Доля, %") }, this);
    FormsTable->setObjectName(QStringLiteral("FormsTable"));

    // Created without a parent because setWidget hands it to the scroll area, which then owns it.
    Charts = new TotalsCharts;
    ChartsArea = new QScrollArea(this);
    ChartsArea->setWidgetResizable(true);
    ChartsArea->setWidget(Charts);
    ChartsArea->setBackgroundRole(QPalette::Base);

    // The window's first size leaves the results little height: the lists and
    // the charts make do with a few rows and scroll.
    for (QWidget* part : std::initializer_list<QWidget*> { BooksTable, FormsTable, ChartsArea })
        part->setMinimumSize(80, 48);
    auto* tables = new QSplitter(Qt::Vertical, this);
    tables->addWidget(BooksTable);
    tables->addWidget(FormsTable);
    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->addWidget(tables);
    Splitter->addWidget(ChartsArea);
    Splitter->setStretchFactor(0, 1);
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({ 1, 1 }); // half and half, whatever the charts would like
    Splitter->setChildrenCollapsible(false);
    layout->addWidget(Splitter, 1);

    choosePictureFile = [this] {
        QFileDialog dialog(this, QStringLiteral("Сохранить рисунок"), QString(),
            kPngFilter + QStringLiteral(";;") + kSvgFilter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // SavePictureClick asks about replacing a file itself; without this option the user would
        // be asked twice.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setDefaultSuffix(QStringLiteral("png"));
        // A name typed without an ending gets that of the chosen filter. The dialog is also the
        // connection's context, so the captured reference is not used after the dialog is gone.
        connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
            dialog.setDefaultSuffix(filter == kSvgFilter ? QStringLiteral("svg") : QStringLiteral("png"));
        });
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };

    connect(LineBox, &QComboBox::currentIndexChanged, this, &StatisticsPanel::ShowLine);
    connect(SavePictureButton, &QPushButton::clicked, this, &StatisticsPanel::SavePictureClick);
    // A mark knows only its sentence; the query line and the database come from the entry shown at
    // the time of the click.
    connect(Charts, &TotalsCharts::markClicked, this, [this](const DispersionMark& mark) {
        if (const LineTotals* shown = Shown())
            emit hitChosen(shown->queryLineIndex, shown->databasePath, mark.sentenceId);
    });
    // Last, because it fills the widgets created above.
    Clear();
}

void StatisticsPanel::SetTotals(const QList<LineTotals>& totals)
{
    // Replaced before the box is refilled, since Shown looks the box's index up in this list.
    // Pointers Shown gave out earlier are no longer valid after this.
    totals_ = totals;
    // Clearing and adding change the current index, and each change would otherwise run ShowLine
    // on a half-filled box.
    const QSignalBlocker quiet(LineBox);
    LineBox->clear();
    for (const LineTotals& line : totals_) {
        LineBox->addItem(LineCaption(line));
        // The caption has only the file name, so the full path in the tip tells apart databases of
        // the same name in different folders.
        LineBox->setItemData(
            LineBox->count() - 1, QDir::toNativeSeparators(line.databasePath), Qt::ToolTipRole);
    }
    LineBox->setEnabled(totals_.size() > 1);
    // The signals are still blocked here, so ShowLine must not need to move the index. It does
    // not: the box selects its first item by itself when one is added, and an emptied box stands
    // at -1.
    ShowLine(totals_.isEmpty() ? -1 : 0);
}

void StatisticsPanel::Clear()
{
    SetTotals({});
}

const LineTotals* StatisticsPanel::Shown() const
{
    const int index = LineBox->currentIndex();
    // The check covers -1, the index of an empty box.
    return index >= 0 && index < totals_.size() ? &totals_.at(index) : nullptr;
}

void StatisticsPanel::ShowLine(int index)
{
    // Keeps the box and the contents in step whoever calls. ShowLine(2) while 0 is selected only
    // moves the box; the signal calls ShowLine(2) again, and that second call fills the panel
    // once.
    if (LineBox->currentIndex() != index) {
        LineBox->setCurrentIndex(index); // comes back here through the signal
        return;
    }
    const LineTotals* shown = Shown();
    // Stands in for a missing entry: without books or forms, both tables are given no rows.
    const LineTotals none;
    FillBooks(shown ? *shown : none);
    FillForms(shown ? *shown : none);
    ShowSummary(shown);
    if (shown)
        Charts->SetTotals(*shown);
    else
        Charts->Clear();
    SavePictureButton->setEnabled(shown != nullptr);
}

void StatisticsPanel::FillBooks(const LineTotals& totals)
{
    QList<QList<QTableWidgetItem*>> rows;
    for (qsizetype i = 0; i < totals.books.size(); ++i) {
        const BookTotals& book = totals.books.at(i);
        // The cells must keep the order of the column headings given to BooksTable in the
        // constructor.
        rows.append({ TotalsTable::CountCell(i + 1), TotalsTable::TextCell(BookCaption(book.book)),
            TotalsTable::CountCell(book.sentences), TotalsTable::ShareCell(book.SentencesPerMillion()),
            TotalsTable::CountCell(book.words),
            TotalsTable::TextCell(QDir::toNativeSeparators(book.book.filename)) });
    }
    BooksTable->SetRows(rows);
}

void StatisticsPanel::FillForms(const LineTotals& totals)
{
    QList<QList<QTableWidgetItem*>> rows;
    for (const FormTotals& form : totals.forms) {
        // The text is rounded, while the user role below keeps the exact fraction: 1 of 3 reads
        // "33,3" but is stored as 0.3333…, so shares that look alike still differ as numbers.
        QTableWidgetItem* share = TotalsTable::TextCell(Percent(form.occurrences, totals.occurrences));
        share->setData(Qt::UserRole,
            totals.occurrences > 0 ? double(form.occurrences) / double(totals.occurrences) : 0.0);
        // A text cell is used for the formatted number, so it is aligned like a number by hand.
        share->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        share->setToolTip(QString());
        rows.append({ TotalsTable::TextCell(form.form), TotalsTable::CountCell(form.occurrences), share });
    }
    FormsTable->SetRows(rows);
}

void StatisticsPanel::ShowSummary(const LineTotals* totals)
{
    const QString text = totals
        ? QStringLiteral("%1, %2, книг: %3")
              .arg(CountWithNoun(totals->sentences, "предложение", "предложения", "предложений"),
                  CountWithNoun(totals->occurrences, "вхождение", "вхождения", "вхождений"),
                  CountText(totals->books.size()))
        : QStringLiteral("Статистика появится после поиска.");
    Summary->setText(text);
    Summary->setToolTip(text); // the label may be cut in a narrow window
}

void StatisticsPanel::SavePictureClick()
{
    // The button is disabled when nothing is shown, but the method is public and can be called
    // without it.
    if (!Shown())
        return;
    const QString path = choosePictureFile();
    if (path.isEmpty())
        return;
    // Asked before anything is written: a refusal leaves the existing file as it was.
    if (QFileInfo::exists(path)
        && !AskYesNo(this,
            QStringLiteral("Файл «%1» уже существует.\nЗаменить его?").arg(QDir::toNativeSeparators(path)),
            QStringLiteral("Замена файла")))
        return;
    const Status saved = Charts->SavePicture(path);
    if (!saved.ok())
        ShowError(this, saved.message());
}
