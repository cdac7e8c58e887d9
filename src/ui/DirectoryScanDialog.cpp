/*
 * Runs a directory scan on a worker thread behind a modal dialog that shows the running count of
 * files found. Run starts the worker and a timer, then blocks in exec; the worker passes its count
 * through found_ and reads stopRequested_ at each progress call. Stop sets that flag without
 * closing the dialog, which closes when the worker finishes.
 */
#include "ui/DirectoryScanDialog.h"

#include "common/CountText.h"

#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kRefreshMs = 100;

} // namespace

DirectoryScanDialog::DirectoryScanDialog(QString directory, QString mask, QWidget* parent, Scanner scanner)
    : QDialog(parent)
    , directory_(std::move(directory))
    , mask_(std::move(mask))
    , scanner_(scanner
              ? std::move(scanner)
              : Scanner([](const QString& d, const QString& m, QStringList& p, const ScanProgress& progress) {
                    return ScanDirectory(d, m, p, progress);
                }))
{
    setWindowTitle(QStringLiteral("Поиск файлов"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* where = new QLabel(
        QStringLiteral("Папка: %1\nМаска: %2").arg(QDir::toNativeSeparators(directory_), mask_), this);
    where->setWordWrap(true);
    layout->addWidget(where);
    count_ = new QLabel(this);
    layout->addWidget(count_);
    stop_ = new QPushButton(QStringLiteral("Стоп"), this);
    stop_->setMinimumSize(75, 30);
    layout->addWidget(stop_, 0, Qt::AlignRight);
    connect(stop_, &QPushButton::clicked, this, &DirectoryScanDialog::Stop);
    timer_ = new QTimer(this);
    timer_->setInterval(kRefreshMs);
    connect(timer_, &QTimer::timeout, this, &DirectoryScanDialog::ShowCount);
    setMinimumWidth(360);
    ShowCount();
}

DirectoryScanDialog::~DirectoryScanDialog()
{
    // The worker's lambda uses this object's members, so the thread must have ended before they
    // are destroyed. Outside Run worker_ is null and nothing is waited for.
    stopRequested_ = true;
    if (worker_)
        worker_->wait();
}

Status DirectoryScanDialog::Run(QStringList& paths)
{
    paths.clear();
    found_ = 0;
    stopRequested_ = false;
    completed_ = false;
    paths_.clear();
    worker_ = QThread::create([this] {
        completed_ = scanner_(directory_, mask_, paths_, [this](qsizetype found) {
            found_ = found;
            return !stopRequested_.load();
        });
    });
    worker_->setParent(this);
    // The dialog closes when the scan ends, however it ends.
    connect(worker_, &QThread::finished, this, &QDialog::accept);
    timer_->start();
    worker_->start();
    exec();
    // The worker writes completed_ and paths_ without a lock; they may be read only after this
    // wait.
    worker_->wait();
    timer_->stop();
    delete worker_;
    worker_ = nullptr;
    // A stop requested just as the scan completes still counts as cancelled, and the caller's list
    // stays empty.
    if (!completed_ || stopRequested_)
        return Status::Cancelled(QStringLiteral("Поиск файлов остановлен"));
    paths = std::move(paths_);
    return Status::Ok();
}

void DirectoryScanDialog::Stop()
{
    stopRequested_ = true;
    stop_->setEnabled(false);
    count_->setText(QStringLiteral("Остановка…"));
}

// Esc and the title bar stop the scan; the dialog closes once the worker has.
void DirectoryScanDialog::reject()
{
    Stop();
}

void DirectoryScanDialog::ShowCount()
{
    // The timer keeps firing after Stop; without this check the next tick would overwrite the
    // stopping message.
    if (stopRequested_)
        return;
    count_->setText(QStringLiteral("Найдено файлов: %1").arg(CountText(found_.load())));
}
