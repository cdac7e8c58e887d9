#pragma once

#include "database/SqliteDatabase.h"
#include "indexing/TEXT_PROCESS.h"
#include "indexing/TimeLeft.h"

#include <QDialog>
#include <QElapsedTimer>
#include <memory>
#include <optional>

struct AppState;
class ClickableBanner;
class QGroupBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class StatusPanels;

// How one showing of the progress window ended, as it stands when the window closes.
struct IndexingOutcome {
    bool started = false; // the database was found and opened, and a job ran
    // The job has ended. False after a cancel while it still finishes the file
    // in hand: its end is then shown when it comes.
    bool ended = false;
    // The job's outcome once it has ended; why it never started otherwise.
    Status status;
};

// The progress window: every run checks the target database and starts a new
// indexing job over the files it is handed; the job's steps fill the window's
// controls on the UI thread.
class TForm3 : public QDialog, public IndexingSteps {
    Q_OBJECT
public:
    TForm3(AppState& state, QWidget* parent = nullptr);
    ~TForm3() override; // waits for a running job, serving its steps

    // Shows the window modally and indexes setup's files into its target
    // database; returns once the user has closed it. caller is the window an
    // end that comes after the closing is shown over.
    IndexingOutcome Run(const IndexingSetup& setup, QWidget* caller);
    // The setup of the last run (the first run's before it: empty).
    const IndexingSetup& Setup() const { return setup_; }

    // True once the current job's run has returned; a job never started has not ended.
    bool JobEnded() const;
    // The window's own connection to the target database: open from a successful
    // showing until the job has ended.
    bool IsConnected() const { return SQLConnection1.IsOpen(); }
    const IndexingShared& Shared() const { return shared_; }
    // Waits until the current job has ended, serving its steps meanwhile (each
    // blocks the job until the UI thread has run it), then lets the connection
    // go. It does not ask the job to stop.
    void WaitForJobEnd();
    // Called once when the program ends, before any window goes: a job still
    // finishing its file (a cancelled run) is asked to stop and waited for, and
    // its end is not shown any more.
    void FinishBeforeExit();

    QPlainTextEdit* Memo1 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    StatusPanels* StatusBar1 = nullptr;
    StatusPanels* StatusBar2 = nullptr;
    StatusPanels* StatusBar3 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* BitBtn1 = nullptr; // Отмена
    QPushButton* BitBtn2 = nullptr; // Закрыть

    // Before the window appears, a job still finishing from the last showing
    // is waited for, so that nothing of it can touch the new run.
    void setVisible(bool visible) override;

signals:
    // A run has ended well: what it stored can be searched (the main window
    // lists the database). Emitted before the end message is shown.
    void databaseBuilt(const QString& path);

public slots:
    // Every way of closing ends here: the close query.
    void reject() override;
    // The main window's answer to databaseBuilt when the database joined its
    // list: the end message then says so.
    void NoteListedInMainWindow(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;

    // IndexingSteps: called on the job's thread, run on the UI thread.
    void File(IndexingShared& shared) override;
    void Text(IndexingShared& shared) override;
    void Skip(IndexingShared& shared) override;
    void Message(IndexingShared& shared, const QString& text) override;
    void LeftOut(IndexingShared& shared) override;
    void Progress(IndexingShared& shared) override;
    void End(IndexingShared& shared, const Status& status) override;

private:
    void BuildLayout();
    QGroupBox* BuildTextGroup();
    QGroupBox* BuildMessageGroup();
    QWidget* BuildButtonPanel();

    void FormShow();
    bool ConnectToTarget();
    void StartJob();
    void StopJob();
    void ReleaseConnectionIfEnded();
    bool FormCloseQuery();
    void ShowEnd(const Status& status);
    void ClearCounters();
    void BitBtn1Click();
    void AddMessage(const QString& text);
    void AddEncodingLine(const QString& path, const QString& encoding);
    void ShowMessageCount();
    void StartTimeLeft(const QList<IndexingFile>& files);
    void ShowTimeLeft();
    void StopTimeLeft();
    void FitToScreen();

    AppState& state_;
    IndexingSetup setup_; // of the current run
    QWidget* caller_ = nullptr; // where an end after the closing is shown
    std::optional<Status> refusal_; // why the current showing started no job
    QString listedPath_; // set by NoteListedInMainWindow while the end is shown
    SqliteDatabase SQLConnection1; // UI thread only
    IndexingShared shared_; // written by the job and by the steps in turn
    std::unique_ptr<TEXT_PROCESS> job_;
    bool endReached_ = false; // the current job's end step has run: nothing is running any more
    bool asking_ = false; // the close question is on screen
    std::optional<Status> pendingEnd_; // an end that came while the question was on screen
    bool exiting_ = false;
    ClickableBanner* Image1 = nullptr;

    // The time-left estimate of the running job, UI thread only.
    RunBytes runBytes_;
    QElapsedTimer runClock_;
    QTimer* timeLeftTimer_ = nullptr; // refreshes the estimate between files
    int encodingLines_ = 0; // lines of Memo2 that name a file's encoding, not a message
};
