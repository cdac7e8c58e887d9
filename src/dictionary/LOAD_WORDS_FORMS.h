#pragma once

#include "common/Status.h"

#include <QLoggingCategory>
#include <QString>
#include <QThread>
#include <atomic>
#include <cstdint>

class WORDS_CHECKER;

Q_DECLARE_LOGGING_CATEGORY(lcDictionary)

// The cached size of the dictionary, saved in the settings between runs.
struct DictionarySizes {
    int32_t WordFormCount = 0;
    int32_t WordFormTextSize = 0;
};

// The loader's one user-interface step. Called on the loader's thread; the
// implementation runs it on the UI thread and returns when it is done
// (Qt::BlockingQueuedConnection).
class LoaderSteps {
public:
    virtual ~LoaderSteps() = default;
    // Panel 0 of the main window's status bar: "Словоформ: N" on success, or a
    // Russian text saying that the dictionary could not be loaded and why.
    virtual void ShowDictionaryStatus(const QString& text) = 0;
};

// Fills the dictionary from forms.db once, on its own thread.
class LOAD_WORDS_FORMS : public QThread {
    Q_OBJECT
public:
    // Cancelled: the owner asked the thread to stop (it is going away) before
    // the last row was read; the dictionary stays not ready.
    enum class State { NotStarted, Loading, Loaded, Failed, Cancelled };

    // All references must outlive the thread. steps may be null.
    LOAD_WORDS_FORMS(WORDS_CHECKER& dictionary, DictionarySizes& sizes, QString formsDbPath,
        LoaderSteps* steps, QObject* parent = nullptr);
    ~LOAD_WORDS_FORMS() override;

    State state() const { return state_.load(std::memory_order_acquire); }
    // How the load ended: Ok, Failed with its Russian reason, or Cancelled.
    // Until the thread has finished it is a failure carrying the waiting text.
    Status outcome() const;
    // Why loading failed, in Russian; empty unless state() is Failed.
    QString failureReason() const;
    // How far the load is, 0 to 100, while it fills the dictionary; -1 while
    // it does not know yet (opening forms.db, counting its rows). Any thread.
    int progressPercent() const;

protected:
    void run() override;

private:
    Status Load();
    void ShowStatus(const QString& text);

    WORDS_CHECKER& dictionary_;
    DictionarySizes& sizes_;
    const QString formsDbPath_;
    LoaderSteps* steps_;
    std::atomic<State> state_ { State::NotStarted };
    // Rows read so far and the rows the fill expects (0: not known yet); the
    // loader writes them now and then, any thread reads them.
    std::atomic<int32_t> rowsRead_ { 0 };
    std::atomic<int32_t> rowsExpected_ { 0 };
    Status outcome_; // written by the loader before state_ leaves Loading
};

// Text for the refusals of actions that need the dictionary: the waiting text
// while it loads, or why it will not be ready (failed or cancelled).
// With how far the load is, once that is known: "… (загружено 40%)".
QString DictionaryNotReadyMessage(const LOAD_WORDS_FORMS* loader);

// The status bar's text while the dictionary loads: "Загрузка словаря… 40%".
QString DictionaryLoadingText(const LOAD_WORDS_FORMS& loader);
