#include "ui/TForm3.h"

#include "common/CountText.h"
#include "ui/AppState.h"
#include "ui/ClickableBanner.h"
#include "ui/HelpLinks.h"
#include "ui/Icons.h"
#include "ui/MessageBoxes.h"
#include "ui/StatusPanels.h"
#include "ui/UiThread.h"
#include "ui/WindowFit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kShownTextLength = 4000;
// The first size; on a lower screen the file's text and the messages give up height.
constexpr QSize kFirstSize(645, 763);
constexpr int kTextGroupMinimumHeight = 120;
const QString kPercentFormat = QStringLiteral("%p%");

QPushButton* MakeButton(const QString& caption, int icon, QWidget* parent)
{
    auto* button = new QPushButton(AppIcon(icon), caption, parent);
    button->setFixedSize(113, 35);
    button->setAutoDefault(false);
    return button;
}

int LineCount(const QPlainTextEdit* memo)
{
    return memo->document()->isEmpty() ? 0 : memo->document()->blockCount();
}

} // namespace

TForm3::TForm3(AppState& state, QWidget* parent)
    : QDialog(parent)
    , state_(state)
{
    setWindowTitle(QStringLiteral("Процесс выполнения"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setModal(true);
    BuildLayout();
    // The size at first; the window may grow, and the file's text takes what it
    // gains. On a low screen it starts lower (FitToScreen), the text shrinking.
    setMinimumWidth(kFirstSize.width());
    resize(kFirstSize);
    setSizeGripEnabled(true);
    timeLeftTimer_ = new QTimer(this);
    timeLeftTimer_->setInterval(1000);
    connect(timeLeftTimer_, &QTimer::timeout, this, &TForm3::ShowTimeLeft);
    // A first job that never runs: until a showing replaces it, closing asks first.
    job_ = std::make_unique<TEXT_PROCESS>(IndexingSetup(), *this, shared_);
}

TForm3::~TForm3()
{
    StopJob();
}

void TForm3::BuildLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    Image1 = new ClickableBanner(169, this);
    connect(Image1, &ClickableBanner::clicked, this, [this] { HelpLinks::OpenProductPage(state_); });
    layout->addWidget(Image1);

    auto* groups = new QVBoxLayout;
    groups->setContentsMargins(8, 0, 8, 0);
    groups->setSpacing(6);
    groups->addWidget(BuildTextGroup(), 1);
    groups->addWidget(BuildMessageGroup());
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setFixedHeight(34);
    ProgressBar1->setFormat(kPercentFormat); // of the listed files done; the time left joins it
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    groups->addWidget(ProgressBar1);
    layout->addLayout(groups, 1);

    layout->addWidget(BuildButtonPanel());
    StatusBar1 = new StatusPanels({ { 200, Qt::AlignHCenter }, { 200, Qt::AlignHCenter },
                                      { 200, Qt::AlignHCenter }, { 50, Qt::AlignLeft } },
        this);
    layout->addWidget(StatusBar1);
}

QGroupBox* TForm3::BuildTextGroup()
{
    auto* group = new QGroupBox(QStringLiteral("Содержимое текстового файла"), this);
    group->setMinimumHeight(kTextGroupMinimumHeight);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(2, layout->contentsMargins().top(), 2, 2);
    layout->setSpacing(0);
    Memo1 = new QPlainTextEdit(group);
    Memo1->setReadOnly(true); // a preview of the cleaned text; editing it would change nothing
    layout->addWidget(Memo1, 1);
    StatusBar2 = new StatusPanels(
        { { 330, Qt::AlignRight }, { 120, Qt::AlignHCenter }, { 190, Qt::AlignHCenter } }, group);
    layout->addWidget(StatusBar2);
    return group;
}

QGroupBox* TForm3::BuildMessageGroup()
{
    auto* group = new QGroupBox(QStringLiteral("Сообщения об ошибках"), this);
    // 186 pixels high as long as the screen allows; on a low screen it gives some up too.
    group->setMaximumHeight(186);
    group->setMinimumHeight(110);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(2, layout->contentsMargins().top(), 2, 2);
    layout->setSpacing(0);
    Memo2 = new QPlainTextEdit(group);
    Memo2->setReadOnly(true);
    Memo2->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(Memo2, 1);
    StatusBar3 = new StatusPanels({ { 50, Qt::AlignLeft } }, group);
    layout->addWidget(StatusBar3);
    return group;
}

QWidget* TForm3::BuildButtonPanel()
{
    auto* panel = new QWidget(this);
    panel->setFixedHeight(41);
    auto* buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(8, 3, 8, 3);
    buttons->addStretch(1);
    BitBtn1 = MakeButton(QStringLiteral("Отмена"), 23, panel);
    BitBtn2 = MakeButton(QStringLiteral("Закрыть"), 11, panel);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    // Shown only once the run has ended; then Enter closes the window, as Esc does.
    BitBtn2->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm3::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::close);
    return panel;
}

// --- a run ---------------------------------------------------------------------

IndexingOutcome TForm3::Run(const IndexingSetup& setup, QWidget* caller)
{
    setup_ = setup;
    caller_ = caller;
    refusal_.reset();
    exec();
    if (endReached_)
        WaitForJobEnd(); // only returning is left to it
    IndexingOutcome outcome;
    if (refusal_) {
        outcome.status = *refusal_;
        return outcome;
    }
    outcome.started = true;
    outcome.ended = JobEnded();
    if (outcome.ended)
        outcome.status = job_->status();
    return outcome;
}

// --- showing ------------------------------------------------------------------

void TForm3::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        StopJob();
        FitToScreen();
    }
    QDialog::setVisible(visible);
}

// The first size is for a screen of 800 pixels or more; on a lower one (1366
// by 768 with a task bar) the window starts as high as the free area allows,
// so that its buttons stay in reach. A height the user gave it is kept when it fits.
void TForm3::FitToScreen()
{
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
    if (!screen)
        return;
    const int room = screen->availableGeometry().height() - FrameAllowance(*this).height();
    resize(width(), std::max(std::min(height(), room), minimumSizeHint().height()));
}

void TForm3::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TForm3::FormShow()
{
    if (!QFileInfo(setup_.targetDatabasePath).isFile()) {
        refusal_ = Status::Failed(QStringLiteral("База данных предложений не найдена!"));
        ShowError(this, refusal_->message());
        return;
    }
    StopJob(); // done before showing; kept so that no path starts two jobs
    if (!ConnectToTarget()) {
        refusal_ = Status::Failed(QStringLiteral("Ошибка подключения к базе данных предложений!"));
        ShowError(this, refusal_->message());
        return;
    }
    // A range of 0 to 0 would turn the bar into a busy indicator; an empty list
    // shows an empty bar instead.
    ProgressBar1->setRange(0, std::max(int(setup_.files.size()), 1));
    ProgressBar1->setValue(0);
    Memo1->clear();
    Memo2->clear();
    encodingLines_ = 0;
    ClearCounters(); // every run counts from zero
    StartJob();
    BitBtn1->show();
    BitBtn2->hide();
}

// Open reads the schema, so a file that is not a database fails here.
bool TForm3::ConnectToTarget()
{
    SQLConnection1.Close();
    return SQLConnection1.Open(setup_.targetDatabasePath).ok();
}

void TForm3::ClearCounters()
{
    for (StatusPanels* panels : { StatusBar1, StatusBar2, StatusBar3 }) {
        for (int i = 0; i < panels->PanelCount(); ++i)
            panels->SetText(i, QString());
    }
}

void TForm3::StartJob()
{
    endReached_ = false;
    pendingEnd_.reset();
    StartTimeLeft(setup_.files);
    job_ = std::make_unique<TEXT_PROCESS>(setup_, *this, shared_);
    connect(job_.get(), &QThread::finished, this, &TForm3::ReleaseConnectionIfEnded, Qt::QueuedConnection);
    job_->start();
}

void TForm3::StopJob()
{
    job_->requestInterruption();
    WaitForJobEnd();
}

void TForm3::WaitForJobEnd()
{
    while (!job_->wait(QDeadlineTimer(20)))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    ReleaseConnectionIfEnded();
}

bool TForm3::JobEnded() const
{
    return job_->isFinished();
}

void TForm3::ReleaseConnectionIfEnded()
{
    if (!JobEnded())
        return;
    // A job that ended through an error runs no end step: the estimate goes here.
    StopTimeLeft();
    SQLConnection1.Close();
}

// --- time left ------------------------------------------------------------------

void TForm3::StartTimeLeft(const QList<IndexingFile>& files)
{
    runBytes_ = RunBytes(files);
    runClock_.start();
    ProgressBar1->setFormat(kPercentFormat);
    timeLeftTimer_->start();
}

void TForm3::ShowTimeLeft()
{
    const auto seconds = TimeLeftSeconds(runBytes_.done(), runBytes_.total(), runClock_.elapsed());
    ProgressBar1->setFormat(
        seconds ? kPercentFormat + QStringLiteral("   —   ") + TimeLeftText(*seconds) : kPercentFormat);
}

void TForm3::StopTimeLeft()
{
    timeLeftTimer_->stop();
    ProgressBar1->setFormat(kPercentFormat);
}

// --- closing ------------------------------------------------------------------

void TForm3::BitBtn1Click()
{
    job_->requestInterruption();
    close();
}

void TForm3::reject()
{
    if (FormCloseQuery())
        QDialog::reject();
}

bool TForm3::FormCloseQuery()
{
    // Once the end step has run nothing is left to stop: no question.
    if (JobEnded() || endReached_) {
        ReleaseConnectionIfEnded();
        return true;
    }
    asking_ = true;
    const bool finish = AskYesNo(
        nullptr, QStringLiteral("Всё равно завершить?"), QStringLiteral("Задание не выполнено"), true);
    asking_ = false;
    // The run may have ended while the question was on screen; its end is
    // shown now, after the question, and the answer has nothing left to stop.
    if (pendingEnd_) {
        const Status end = *std::exchange(pendingEnd_, std::nullopt);
        ShowEnd(end);
        return true;
    }
    if (!finish)
        return false;
    // The job finishes the file in hand; the connection goes once it has ended.
    job_->requestInterruption();
    return true;
}

void TForm3::FinishBeforeExit()
{
    exiting_ = true;
    StopJob();
}

// --- the job's steps ------------------------------------------------------------

void TForm3::File(IndexingShared& shared)
{
    RunOnUiThread(this, [&] {
        StatusBar2->SetText(0, shared.CurrentFileName);
        StatusBar2->SetText(1, QStringLiteral("Размер: ") + CountText(shared.CurrentFileSize));
        StatusBar2->SetText(2, QString());
    });
}

void TForm3::Text(IndexingShared& shared)
{
    RunOnUiThread(this, [&] {
        Memo1->setPlainText(shared.CurrentText.left(kShownTextLength));
        StatusBar2->SetText(2, shared.CurrentEncoding);
        AddEncodingLine(shared.CurrentFileName, shared.CurrentEncoding);
    });
}

void TForm3::Skip(IndexingShared& shared)
{
    RunOnUiThread(this, [&] {
        AddMessage(QStringLiteral("Файл уже проиндексирован: ") + shared.CurrentFileName);
        runBytes_.Skipped(shared.FileIndex);
    });
}

void TForm3::Message(IndexingShared&, const QString& text)
{
    RunOnUiThread(this, [&] { AddMessage(text); });
}

void TForm3::AddMessage(const QString& text)
{
    Memo2->appendPlainText(text);
    ShowMessageCount();
}

// What the reader recognised stays readable after the run, one line per file
// read. It is no error message, so the count under the pane leaves it out.
void TForm3::AddEncodingLine(const QString& path, const QString& encoding)
{
    const int before = LineCount(Memo2);
    Memo2->appendPlainText(QStringLiteral("Файл: %1 — кодировка: %2").arg(path, encoding));
    encodingLines_ += LineCount(Memo2) - before;
}

void TForm3::ShowMessageCount()
{
    const int messages = LineCount(Memo2) - encodingLines_;
    if (messages > 0)
        StatusBar3->SetText(0, QStringLiteral("Сообщений: ") + CountText(messages));
}

void TForm3::LeftOut(IndexingShared& shared)
{
    RunOnUiThread(this, [&] {
        AddMessage(LeftOutText(shared.FileLongSentences, shared.FileWordsPastWindow, shared.CurrentFileName));
    });
}

void TForm3::Progress(IndexingShared& shared)
{
    RunOnUiThread(this, [&] {
        runBytes_.Done(shared.FileIndex);
        ShowTimeLeft();
        ProgressBar1->setValue(shared.FileIndex + 1);
        StatusBar1->SetText(0, QStringLiteral("Файлов: ") + CountText(shared.FileIndex + 1));
        StatusBar1->SetText(1, QStringLiteral("Предложений: ") + CountText(shared.SentenceTotal));
        StatusBar1->SetText(2, QStringLiteral("Слов: ") + CountText(shared.WordTotal));
    });
}

void TForm3::End(IndexingShared& shared, const Status& status)
{
    RunOnUiThread(this, [&] {
        endReached_ = true;
        StopTimeLeft();
        if (shared.LongSentenceTotal > 0 || shared.WordsPastWindowTotal > 0)
            AddMessage(LeftOutText(shared.LongSentenceTotal, shared.WordsPastWindowTotal));
        BitBtn1->hide();
        BitBtn2->show();
        BitBtn2->setFocus(); // the file's text box would take Enter for itself
        if (exiting_)
            return; // the program is ending; the run has finished or undone its file
        if (asking_) {
            pendingEnd_ = status; // shown once the close question has been answered
            return;
        }
        ShowEnd(status);
    });
}

void TForm3::ShowEnd(const Status& status)
{
    // After a cancel the window is already closed; the box then stands over the caller.
    QWidget* owner = isVisible() ? static_cast<QWidget*>(this) : caller_;
    if (status.failed()) {
        ShowError(owner, status.message());
        return;
    }
    // What was stored can be searched at once: the main window lists the
    // database, and says so through NoteListedInMainWindow when it was not listed yet.
    const QString path = setup_.targetDatabasePath;
    listedPath_.clear();
    emit databaseBuilt(path);
    QString text = status.message();
    if (!path.isEmpty() && listedPath_ == path)
        text += QStringLiteral("\n\nБаза данных добавлена в список главного окна: %1")
                    .arg(QDir::toNativeSeparators(path));
    ShowInformation(owner, text);
}

void TForm3::NoteListedInMainWindow(const QString& path)
{
    listedPath_ = path;
}
