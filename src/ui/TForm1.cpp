#include "ui/TForm1.h"

#include "common/CountText.h"
#include "common/ProgramFolders.h"
#include "search/QueryPreparation.h"
#include "search/ResultExport.h"
#include "search/XlsxExport.h"
#include "settings/PortableSettings.h"
#include "ui/AppState.h"
#include "ui/ConcordanceView.h"
#include "ui/DatabaseFileDialog.h"
#include "ui/HelpLinks.h"
#include "ui/Icons.h"
#include "ui/MessageBoxes.h"
#include "ui/ResultHighlighting.h"
#include "ui/SearchOptionBoxes.h"
#include "ui/StatisticsPanel.h"
#include "ui/TAboutBox.h"
#include "ui/TForm2.h"
#include "ui/TForm3.h"
#include "ui/UiThread.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The panel that shows where the fragment under the mouse pointer comes from.
constexpr int kSourcePanel = 3;

// Rows of the box as it shows them: a wrapped line counts once per row, an
// empty last line not at all.
int DisplayedLineCount(const QPlainTextEdit* box)
{
    const QTextDocument* document = box->document();
    int rows = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (!block.next().isValid() && block.length() <= 1)
            break;
        document->documentLayout()->blockBoundingRect(block); // lays the block out if it is not yet
        rows += qMax(1, block.layout()->lineCount());
    }
    return rows;
}

QString CountedCaption(const QString& plain, int count)
{
    return count == 0 ? plain : plain + QStringLiteral(" (") + CountText(count) + u')';
}

int PositionOrNone(int position, const QComboBox* combo)
{
    return position >= 0 && position < combo->count() ? position : -1;
}

int ShownNumber(const QComboBox* combo)
{
    return combo->currentText().toInt(); // 0 when nothing is selected
}

QStringList ListEntries(const QListWidget* list)
{
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries.append(list->item(i)->text());
    return entries;
}

// Lines of a box as a text list holds them: a final line break adds no line.
QStringList BoxLines(const QPlainTextEdit* box)
{
    QString text = TForm1::BoxText(box);
    if (text.isEmpty())
        return {};
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

} // namespace

TForm1::TForm1(AppState& state, Options options, QWidget* parent)
    : QMainWindow(parent)
    , state_(state)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Строфалин"));
    setFont(ProgramFont());
    CreateControls();

    chooseDatabaseFiles = [this] {
        return DatabaseFileDialog(this, state_.ProgramDir, state_.SettingsDir,
            DatabaseFileDialog::Purpose::OpenSeveral, QStringLiteral("Открыть базу данных"),
            QStringLiteral("SQLite файлы (*.db)"))
            .Choose();
    };
    chooseResultsFile = [this] {
        return QFileDialog::getSaveFileName(
            this, QString(), QString(), QString(), nullptr, QFileDialog::DontConfirmOverwrite);
    };
    chooseExportFile = [this] {
        const QString csv = QStringLiteral("CSV файлы (*.csv)");
        const QString xlsx = QStringLiteral("Книги Excel (*.xlsx)");
        QFileDialog dialog(
            this, QStringLiteral("Экспорт результатов"), QString(), csv + QStringLiteral(";;") + xlsx);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setDefaultSuffix(QStringLiteral("csv"));
        // A name typed without an ending takes the chosen kind's.
        connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, xlsx](const QString& filter) {
            dialog.setDefaultSuffix(filter == xlsx ? QStringLiteral("xlsx") : QStringLiteral("csv"));
        });
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    choosePortableFolder = [this] {
        return QFileDialog::getExistingDirectory(
            this, QStringLiteral("Папка переносимой копии Строфалина (с файлом Strofalin.ini)"));
    };

    const ProgramFolders folders = options.programDir.isEmpty()
        ? LocateProgramFolders(QCoreApplication::applicationDirPath())
        : PortableFolders(options.programDir);
    state_.ProgramDir = folders.dataDir;
    state_.SettingsDir = folders.settingsDir;
    state_.RunDir = folders.runDir;
    state_.ShellPath = folders.shellPath;
    // A portable copy's settings are its own; only an installed program takes them over.
    TakeOverSettingsItem->setVisible(!folders.portable);
    if (const Status made = MakeUserFolders(folders); !made.ok())
        ShowError(this, made.message());
    RestoreSavedState();

    // Last: from here on the loader runs beside the window.
    if (options.startLoader) {
        state_.loader = new LOAD_WORDS_FORMS(
            state_.dictionary, state_.sizes, state_.ProgramFile(QStringLiteral("forms.db")), this, this);
        state_.loader->start();
    }
    // While the dictionary loads, the first status panel says how far it is.
    loadingTimer_ = new QTimer(this);
    loadingTimer_->setInterval(200);
    connect(loadingTimer_, &QTimer::timeout, this, &TForm1::ShowLoadingProgress);
    loadingTimer_->start();
    ShowLoadingProgress();
}

void TForm1::ShowLoadingProgress()
{
    const bool loading = state_.loader && !dictionaryStatusShown_
        && (state_.loader->state() == LOAD_WORDS_FORMS::State::NotStarted
            || state_.loader->state() == LOAD_WORDS_FORMS::State::Loading);
    if (!loading) {
        if (state_.loader && state_.loader->isFinished())
            loadingTimer_->stop();
        return;
    }
    SetPanelText(0, DictionaryLoadingText(*state_.loader));
}

TForm1::~TForm1()
{
    // Before any window goes: a cancelled run may still be finishing its file,
    // and its last steps need the progress and build windows.
    if (state_.progressWindow)
        state_.progressWindow->FinishBeforeExit();
    // A worker may still be inside a step that waits for this thread, so keep
    // serving them until it has ended.
    StopSearch();
    WaitForSearch();
    while (state_.loader && state_.loader->isRunning()) {
        QCoreApplication::processEvents();
        state_.loader->wait(10);
    }
    search_.reset();
    if (state_.loader && state_.loader->parent() == this) {
        delete state_.loader;
        state_.loader = nullptr;
    }
    // The list's model goes after its viewport and announces it is emptied:
    // the hint must not be placed over a viewport that is gone.
    disconnect(ListBox1->model(), nullptr, this, nullptr);
}

// ---- Settings ---------------------------------------------------------------

void TForm1::RestoreSavedState()
{
    const RestoredSettings restored = RestoreSettings(state_.SettingsDir);
    state_.sizes = DictionarySizes();
    if (restored.settingsFileExists) {
        const StoredOptions& o = restored.options;
        ComboBox1->setCurrentIndex(PositionOrNone(o.before, ComboBox1));
        ComboBox2->setCurrentIndex(PositionOrNone(o.after, ComboBox2));
        SearchOptionBoxes::RestoreLimit(ComboBox3, o.limit, o.limitValue);
        CheckBox1->setChecked(o.exact);
        SearchOptionBoxes::RestoreSample(SampleBox, o.sample);
        state_.sizes = o.sizes;
    }
    restoredSizes_ = state_.sizes;
    if (restored.hasQuery)
        Memo1->setPlainText(restored.queryText);
    if (restored.hasDatabases) {
        ListBox1->clear();
        ListBox1->addItems(restored.databases);
    }
    queryEncoding_ = restored.queryEncoding;
    databasesEncoding_ = restored.databasesEncoding;
    queryUnreadable_ = restored.queryUnreadable;
    databasesUnreadable_ = restored.databasesUnreadable;
    if (!restored.status.ok())
        ShowError(this, restored.status.message());
}

Status TForm1::SaveState()
{
    SettingsToSave settings;
    settings.options.before = ComboBox1->currentIndex();
    settings.options.after = ComboBox2->currentIndex();
    settings.options.limitValue = SearchOptionBoxes::Limit(ComboBox3);
    settings.options.limit = SearchOptionBoxes::LimitPosition(ComboBox3);
    settings.options.exact = CheckBox1->isChecked();
    settings.options.sample = SampleBox->currentIndex();
    // Only a finished load leaves sizes worth caching: a count broken off by the
    // close would make the next start allocate too little.
    const bool loaded = state_.loader && state_.loader->state() == LOAD_WORDS_FORMS::State::Loaded;
    settings.options.sizes = loaded ? state_.sizes : restoredSizes_;
    settings.queryText = BoxText(Memo1);
    settings.databases = ListEntries(ListBox1);
    settings.queryEncoding = queryEncoding_;
    settings.databasesEncoding = databasesEncoding_;
    settings.keepQueryFile = queryUnreadable_ && settings.queryText.isEmpty();
    settings.keepDatabasesFile = databasesUnreadable_ && settings.databases.isEmpty();
    return SaveSettings(state_.SettingsDir, settings);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (maintenanceRunning_) { // the command's worker still uses the list; it ends soon
        event->ignore();
        return;
    }
    if (exiting_) {
        event->accept();
        return;
    }
    const Status saved = SaveState();
    if (!saved.ok()) {
        ShowError(this, saved.message());
        event->ignore();
        return;
    }
    event->accept();
}

// Leaves as closing the window does: the settings, the query lines and the
// database list are saved first, and a failed save keeps the program open.
void TForm1::ExitClick()
{
    if (maintenanceRunning_)
        return;
    const Status saved = SaveState();
    if (!saved.ok()) {
        ShowError(this, saved.message());
        return;
    }
    exiting_ = true;
    QCoreApplication::exit(0);
}

// ---- Worker steps -------------------------------------------------------------

void TForm1::ShowDictionaryStatus(const QString& text)
{
    RunOnUiThread(this, [&] {
        dictionaryStatusShown_ = true; // the loader's last word; progress no longer shows
        SetPanelText(0, text);
    });
}

void TForm1::ReportFailure(const QString& message)
{
    RunOnUiThread(this, [&] {
        if (!closing_)
            ShowError(this, message);
    });
}

void TForm1::Append(const QList<SearchFragment>& fragments)
{
    RunOnUiThread(this, [&] {
        if (closing_)
            return;
        const int firstIndex = int(lastFragments_.size());
        ResultHighlighting::Append(Memo2, fragments, firstIndex);
        Concordance->Append(fragments, firstIndex);
        lastFragments_.append(fragments);
    });
}

void TForm1::Count(const LineTotals& totals)
{
    RunOnUiThread(this, [&] {
        if (!closing_)
            lastTotals_.append(totals);
    });
}

void TForm1::Finish(int32_t fragmentsFound, int32_t searchesRun)
{
    RunOnUiThread(this, [&] {
        if (closing_)
            return;
        BitBtn1->setEnabled(true);
        int64_t sentences = 0;
        for (const LineTotals& totals : lastTotals_)
            sentences += totals.sentences;
        SetPanelText(1,
            QStringLiteral("Найдено: %1 (показано %2)")
                .arg(CountWithNoun(sentences, "предложение", "предложения", "предложений"),
                    CountText(fragmentsFound)));
        Statistics->SetTotals(lastTotals_);
        SetPanelText(2, QStringLiteral("Запросов всего: ") + CountText(searchesRun));
    });
}

bool TForm1::LoaderRunning() const
{
    return state_.loader && state_.loader->isRunning();
}

QString TForm1::PanelText(int panel) const
{
    return panelTexts_.at(panel);
}

void TForm1::SetPanelText(int panel, const QString& text)
{
    // A long text (the loader's reason for failing) is cut with an ellipsis; the tip shows it whole.
    QLabel* label = StatusPanels.at(panel);
    panelTexts_.at(panel) = text;
    const int room = label->width() - 2 * label->frameWidth() - 4;
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, room));
    label->setToolTip(text == label->text() ? QString() : text);
}

int TForm1::FragmentIndexAt(const QPoint& viewportPoint) const
{
    const QTextBlock block = Memo2->cursorForPosition(viewportPoint).block();
    // Below the last line the nearest cursor is still on it: only a point on a line counts.
    QTextCursor end(block);
    end.movePosition(QTextCursor::EndOfBlock);
    const int top = Memo2->cursorRect(QTextCursor(block)).top();
    if (viewportPoint.y() < top || viewportPoint.y() > Memo2->cursorRect(end).bottom())
        return -1;
    const int index = ResultHighlighting::FragmentIndexAt(block);
    return index < lastFragments_.size() ? index : -1;
}

QString TForm1::FragmentSourceAt(const QPoint& viewportPoint) const
{
    const int index = FragmentIndexAt(viewportPoint);
    if (index < 0)
        return {};
    const SearchFragment& fragment = lastFragments_.at(index);
    if (fragment.book.id < 0)
        return QStringLiteral("Книга: не указана в базе\nБаза данных: ") + fragment.databasePath;
    return QStringLiteral("Книга: %1\nФайл: %2\nБаза данных: %3")
        .arg(fragment.book.title, fragment.book.filename, fragment.databasePath);
}

void TForm1::ShowSourceInPanel(const QPoint& viewportPoint)
{
    const int index = FragmentIndexAt(viewportPoint);
    QString text;
    if (index >= 0) {
        const BookInfo& book = lastFragments_.at(index).book;
        text = book.id < 0 ? QStringLiteral("Книга не указана в базе")
                           : book.title + QStringLiteral(" — ") + QFileInfo(book.filename).fileName();
    }
    if (text != panelTexts_.at(kSourcePanel))
        SetPanelText(kSourcePanel, text);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Memo1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && key->modifiers().testFlag(Qt::ControlModifier)) {
            BitBtn1->click(); // nothing happens while a search runs: the button is disabled
            return true;
        }
        return QMainWindow::eventFilter(watched, event);
    }
    // Ctrl+Z in the result box brings back what "Удалить остальные" removed,
    // unless the box has edits of its own to undo.
    if (watched == Memo2 && event->type() == QEvent::ShortcutOverride) {
        if (removedResults_ && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Undo)
            && !Memo2->document()->isUndoAvailable())
            return true;
        return QMainWindow::eventFilter(watched, event);
    }
    if (watched == ListBox1->viewport() && event->type() == QEvent::Resize)
        ShowEmptyListHint();
    if (watched != Memo2->viewport())
        return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove:
        ShowSourceInPanel(static_cast<QMouseEvent*>(event)->position().toPoint());
        break;
    case QEvent::Leave:
        SetPanelText(kSourcePanel, QString());
        break;
    case QEvent::ToolTip: {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString source = FragmentSourceAt(help->pos());
        if (source.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), source, Memo2->viewport());
        return true;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

QString TForm1::BoxText(const QPlainTextEdit* box)
{
    QString text = box->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

// Only the destructor stops a search: a closed window ends the program.
void TForm1::StopSearch()
{
    closing_ = true;
    if (search_)
        search_->requestInterruption();
}

void TForm1::WaitForSearch()
{
    // The job's steps wait for this thread, so run them (and nothing else)
    // while waiting: the window may be half closed.
    while (search_ && !search_->wait(QDeadlineTimer(10)))
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

SearchRequest TForm1::ReadSearchRequest(const QStringList& queryLines) const
{
    SearchRequest request;
    request.databases = ListEntries(ListBox1);
    request.query_lines = queryLines;
    request.options.before = ShownNumber(ComboBox1);
    request.options.after = ShownNumber(ComboBox2);
    request.options.limit = SearchOptionBoxes::Limit(ComboBox3);
    request.options.exact = CheckBox1->isChecked();
    request.options.sample = SearchOptionBoxes::Sample(SampleBox);
    request.options.seed = QRandomGenerator::global()->generate(); // a random sample of its own each time
    return request;
}

// ---- Query box and search ------------------------------------------------------

void TForm1::BitBtn1Click()
{
    const PreparedQuery query
        = PrepareQuery(BoxText(Memo1), ListBox1->count(), state_.dictionary, state_.loader);
    if (query.refusal != PreparedQuery::Refusal::None) {
        ShowInformation(this, query.refusalMessage);
        return;
    }
    WaitForSearch();
    SearchRequest request = ReadSearchRequest(query.query_lines);
    Memo2->clear();
    ListBox2->clear();
    ListBox3->clear();
    ListBox2->addItems(query.foundWords);
    ListBox3->addItems(query.notFoundWords);
    BitBtn1->setEnabled(false);
    SetPanelText(kSourcePanel, QString());
    DropRemovedResults();
    search_.reset();
    lastFragments_.clear();
    lastTotals_.clear();
    Concordance->Clear();
    Statistics->Clear();
    search_
        = std::make_unique<DO_SEARCH>(std::move(request), shared_, state_.dictionary, state_.excluder, *this);
    search_->start();
}

void TForm1::BitBtn2Click()
{
    Memo1->clear();
}

void TForm1::BitBtn7Click()
{
    Memo1->selectAll();
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty())
        Memo1->insertPlainText(text);
}

void TForm1::BitBtn8Click()
{
    Memo1->setPlainText(SplitIntoWordsText(BoxText(Memo1)));
}

// ---- Results -------------------------------------------------------------------

void TForm1::BitBtn3Click()
{
    if (ConcordanceShown()) { // every row, in the order shown
        QGuiApplication::clipboard()->setText(Concordance->RowsText(false));
        return;
    }
    Memo2->selectAll();
    // The text as the box's own copy gives it, without the highlighting.
    QGuiApplication::clipboard()->setText(Memo2->textCursor().selection().toPlainText());
}

// Both ways of writing the results put the same question before an existing
// file is replaced; the file dialogs leave it to them.
bool TForm1::ConfirmReplacingFile(const QString& path)
{
    return !QFileInfo::exists(path)
        || AskYesNo(this,
            QStringLiteral("Файл «%1» уже существует.\nЗаменить его?").arg(QDir::toNativeSeparators(path)),
            QStringLiteral("Замена файла"));
}

void TForm1::BitBtn4Click()
{
    const QString path = chooseResultsFile();
    if (path.isEmpty() || !ConfirmReplacingFile(path))
        return;
    // The concordance's rows as "Копировать" gives them, or the box's lines.
    const QStringList lines = ConcordanceShown()
        ? Concordance->RowsText(false).split(u'\n', Qt::SkipEmptyParts)
        : BoxLines(Memo2);
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    const Status written = WriteSavedText(path, text, SavedTextEncoding::System);
    if (!written.ok())
        ShowError(this, written.message());
}

void TForm1::ExportClick()
{
    if (lastFragments_.isEmpty()) {
        ShowInformation(this, QStringLiteral("Нет результатов поиска для экспорта"));
        return;
    }
    const QString path = chooseExportFile();
    if (path.isEmpty() || !ConfirmReplacingFile(path))
        return;
    const ExportTable table = ConcordanceShown()
        ? Concordance->ShownTable()
        : ResultTable(MakeResultRecords(lastFragments_));
    if (!IsXlsxPath(path)) {
        const Status written = WriteCsvFile(path, table);
        if (!written.ok())
            ShowError(this, written.message());
        return;
    }
    const XlsxWritten written = WriteXlsxFile(path, table, lastTotals_);
    if (!written.status.ok())
        ShowError(this, written.status.message());
    else if (written.cutCells > 0)
        ShowInformation(this,
            QStringLiteral("Ячеек с текстом длиннее %2 знаков (больше, чем вмещает ячейка таблицы): %1. "
                           "В них записано только начало текста.")
                .arg(written.cutCells)
                .arg(kXlsxCellLimit));
}

bool TForm1::ConcordanceShown() const
{
    return ResultViews->currentWidget() == Concordance;
}

// The buttons that edit the fragment box act only where it is shown.
void TForm1::ResultViewChanged()
{
    const bool fragments = ResultViews->currentWidget() == Memo2;
    BitBtn5->setEnabled(fragments);
    BitBtn6->setEnabled(fragments);
}

bool TForm1::ShowFragment(int index)
{
    ResultViews->setCurrentWidget(Memo2);
    Memo2->setFocus();
    if (index < 0 || index >= lastFragments_.size())
        return false;
    // The fragment's hit sentence is its line after those before the hit.
    const SearchFragment& fragment = lastFragments_.at(index);
    int line = 0;
    for (const FragmentSentence& sentence : fragment.sentences) {
        if (sentence.id < fragment.hitSentenceId)
            ++line;
    }
    for (QTextBlock block = Memo2->document()->begin(); block.isValid(); block = block.next()) {
        if (ResultHighlighting::FragmentIndexAt(block) != index)
            continue;
        // After "Удалить остальные" the box holds one untagged line: nothing is found.
        const QTextBlock hit = Memo2->document()->findBlockByNumber(block.blockNumber() + line);
        QTextCursor cursor(hit);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        Memo2->setTextCursor(cursor);
        Memo2->centerCursor();
        return true;
    }
    return false;
}

// The user's settings, query lines and database list are replaced by those of
// a portable copy the user names, and the window shows them at once.
void TForm1::TakeOverSettingsClick()
{
    const QString folder = choosePortableFolder();
    if (folder.isEmpty())
        return;
    if (!HoldsPortableSettings(folder)) {
        ShowError(this,
            QStringLiteral("В папке %1 нет файла настроек Strofalin.ini.").arg(QDir::toNativeSeparators(folder)));
        return;
    }
    if (!AskYesNo(this,
            QStringLiteral("Заменить настройки, строки запроса и список баз данных настройками из папки %1?")
                .arg(QDir::toNativeSeparators(folder)),
            QStringLiteral("Настройки переносимой копии")))
        return;
    const Status taken = TakeOverPortableSettings(folder, state_.SettingsDir);
    if (!taken.ok())
        ShowError(this, taken.message());
    RestoreSavedState();
}

void TForm1::BitBtn5Click()
{
    DropRemovedResults();
    Memo2->clear();
}

void TForm1::BitBtn6Click()
{
    // The line as the box shows it: with wrapping, a long fragment covers several.
    QTextCursor cursor(Memo2->document());
    cursor.setPosition(Memo2->textCursor().position());
    cursor.movePosition(QTextCursor::StartOfLine);
    cursor.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
    QString line = cursor.selectedText();
    line.replace(QChar::ParagraphSeparator, u'\n');
    // The box's document goes aside whole, highlighting and sources included,
    // for "Отменить"; the box gets a new one of its own with the line.
    QTextDocument* results = Memo2->document();
    resultsOwner_ = results->parent();
    results->setParent(nullptr);
    removedResults_.reset(results);
    Memo2->setDocument(nullptr);
    Memo2->setPlainText(line);
    UndoItem->setEnabled(true);
}

void TForm1::UndoClick()
{
    if (!removedResults_)
        return;
    // Back to its owner, which lets the kept line's document go now and this
    // one at the next exchange.
    QTextDocument* results = removedResults_.release();
    results->setParent(resultsOwner_);
    Memo2->setDocument(results);
    UndoItem->setEnabled(false);
}

void TForm1::DropRemovedResults()
{
    removedResults_.reset();
    UndoItem->setEnabled(false);
}

// ---- Database list ---------------------------------------------------------------

void TForm1::AddBuiltDatabase(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QString canonical = QFileInfo(path).canonicalFilePath();
    for (int i = 0; i < ListBox1->count(); ++i) {
        const QString entry = ListBox1->item(i)->text();
        if (entry == shown || (!canonical.isEmpty() && QFileInfo(entry).canonicalFilePath() == canonical)) {
            ListBox1->setCurrentRow(i);
            return;
        }
    }
    ListBox1->addItem(shown);
    ListBox1->setCurrentRow(ListBox1->count() - 1);
    emit builtDatabaseListed(path);
}

void TForm1::BitBtn9Click()
{
    QString added;
    for (const QString& path : chooseDatabaseFiles()) {
        if (RefuseProgramDatabase(path))
            continue;
        ListBox1->addItem(QDir::toNativeSeparators(path));
        added = path;
    }
    // Only where the next dialog starts: a failed write loses nothing else.
    if (!added.isEmpty())
        SaveLastDatabaseFolder(state_.SettingsDir, added).IgnoreError();
}

// The dictionary and the template beside the program hold no sentences: listed,
// they would only fail every search with "no such table".
bool TForm1::RefuseProgramDatabase(const QString& path)
{
    const QString role = ProgramDatabaseRole(path, state_.ProgramDir);
    if (role.isEmpty())
        return false;
    ShowError(this,
        QStringLiteral("Файл «%1» — %2 программы, а не база предложений. В нём нельзя искать.")
            .arg(QDir::toNativeSeparators(path), role));
    return true;
}

void TForm1::BitBtn10Click()
{
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    if (ListBox1->count() == 0 || selected.isEmpty())
        return;
    delete selected.first();
    // As after a deletion in a plain list box: nothing is selected any more.
    ListBox1->clearSelection();
    ListBox1->setCurrentRow(-1);
}

void TForm1::BitBtn11Click()
{
    ListBox1->clear();
}

// Over the empty list: "Добавить" opens databases that exist; a first one is
// made in the build window, which the hint's link opens.
void TForm1::ShowEmptyListHint()
{
    EmptyListHint->setGeometry(ListBox1->viewport()->geometry());
    EmptyListHint->setVisible(ListBox1->count() == 0);
}

// ---- Captions and other windows ----------------------------------------------------

void TForm1::Timer2Timer()
{
    GroupBox1->setTitle(CountedCaption(QStringLiteral("Базы данных"), ListBox1->count()));
    GroupBox2->setTitle(CountedCaption(QStringLiteral("Поисковый запрос"), DisplayedLineCount(Memo1)));
    GroupBox4->setTitle(CountedCaption(QStringLiteral("Найденные слова"), ListBox2->count()));
    GroupBox5->setTitle(CountedCaption(QStringLiteral("Не найденные слова"), ListBox3->count()));
}

void TForm1::AboutClick()
{
    if (state_.aboutBox)
        state_.aboutBox->exec();
}

void TForm1::ShowHitFragment(int queryLineIndex, const QString& databasePath, int32_t sentenceId)
{
    const auto hit
        = std::find_if(lastFragments_.cbegin(), lastFragments_.cend(), [&](const SearchFragment& f) {
              return f.queryLineIndex == queryLineIndex && f.databasePath == databasePath
                  && f.hitSentenceId == sentenceId;
          });
    if (hit == lastFragments_.cend()) {
        SetPanelText(kSourcePanel,
            QStringLiteral("Предложение %1 не среди показанных фрагментов (их больше лимита)")
                .arg(sentenceId));
        return;
    }
    SetPanelText(kSourcePanel,
        ShowFragment(int(hit - lastFragments_.cbegin()))
            ? QString()
            : QStringLiteral("Фрагмент предложения %1 убран из поля результатов").arg(sentenceId));
}

void TForm1::CreateDatabaseClick()
{
    if (state_.buildWindow)
        state_.buildWindow->exec();
}
