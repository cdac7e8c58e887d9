#pragma once

#include "common/Status.h"
#include "text/FilePaths.h"

#include <QDialog>
#include <QStringList>
#include <atomic>
#include <functional>

class QLabel;
class QPushButton;
class QThread;
class QTimer;

// Scans a directory tree on a worker thread while the user watches the count
// of files found and may press "Стоп". The window thread stays free all the
// time, so a scan of a whole disk can neither freeze the program nor trap the
// user.
class DirectoryScanDialog : public QDialog {
    Q_OBJECT
public:
    // The scan to run; the real one is ScanDirectory. Tests give their own.
    using Scanner = std::function<bool(
        const QString& directory, const QString& mask, QStringList& paths, const ScanProgress& progress)>;

    DirectoryScanDialog(QString directory, QString mask, QWidget* parent = nullptr, Scanner scanner = {});
    ~DirectoryScanDialog() override; // stops and waits for a scan still running

    // Runs the scan modally. Ok with every matching path, or Cancelled when
    // the user stopped it (paths then holds nothing).
    Status Run(QStringList& paths);

    QLabel* countLabel() const { return count_; }
    QPushButton* stopButton() const { return stop_; }

public slots:
    void Stop(); // "Стоп", Esc and the title bar
    void reject() override;

private:
    void ShowCount();

    const QString directory_;
    const QString mask_;
    Scanner scanner_;
    QThread* worker_ = nullptr;
    std::atomic<qsizetype> found_ { 0 }; // written by the worker
    std::atomic<bool> stopRequested_ { false };
    bool completed_ = false; // the scan ran to its end (set by the worker before it ends)
    QStringList paths_; // the worker's until it has finished
    QLabel* count_ = nullptr;
    QPushButton* stop_ = nullptr;
    QTimer* timer_ = nullptr;
};
