#pragma once

#include <QString>
#include <QStringList>
#include <QThread>
#include <cstdint>

class WORDS_CHECKER;
class WORDS_EXCLUDER;
class SqliteStatement;

struct SearchOptions {
    int32_t before = 0;
    int32_t after = 0;
    int32_t limit = 0;
    bool exact = false;
};

// Shared state of the search (the job and query preparation).
struct SearchShared {
    QStringList query_lines;
    int32_t database_count = 0;
    SearchOptions options;           // kept from the last successful connect step
    int32_t fragments_found = 0;
    int32_t searches_run = 0;        // lives as long as the program
};

// The search job's user-interface steps, called on the job's thread; a window
// runs each on the UI thread and returns when done (Qt::BlockingQueuedConnection).
class SearchSteps {
public:
    virtual ~SearchSteps() = default;
    // Entry index of the database list as a path, and the options read from the
    // controls now. Returns false when the entry no longer exists.
    virtual bool Connect(int index, QString& databasePath, SearchOptions& options) = 0;
    // A database could not be opened or searched; the job goes on with the next.
    virtual void ReportFailure(const QString& message) = 0;
    // Appends the result lines of one query line and database, each followed by CR LF.
    virtual void Append(const QStringList& resultLines) = 0;
    // Enables the search button and shows the two counters.
    virtual void Finish(int32_t fragmentsFound, int32_t searchesRun) = 0;
};

class DO_SEARCH : public QThread {
    Q_OBJECT
public:
    DO_SEARCH(SearchShared& shared, const WORDS_CHECKER& dictionary, WORDS_EXCLUDER& excluder,
              SearchSteps& steps, QObject* parent = nullptr);
    ~DO_SEARCH() override;  // waits for the thread

    // Databases that could not be searched in the last run.
    int failedDatabases() const { return failedDatabases_; }

protected:
    void run() override;

private:
    struct Statements;
    bool SearchDatabase(int index);
    bool SearchLine(Statements& statements, const QString& line, const SearchOptions& options);
    bool CollectSentences(SqliteStatement& query, int32_t id, bool first);
    bool AppendFragment(SqliteStatement& query, int32_t sequenceId, const SearchOptions& options,
                        QStringList& resultLines);

    SearchShared& shared_;
    const WORDS_CHECKER& dictionary_;
    WORDS_EXCLUDER& excluder_;
    SearchSteps& steps_;
    int failedDatabases_ = 0;
};

inline const char* const kSearchSeparator =
    "------------------------------------------------------------------------------------------";
inline const char* const kDatabaseConnectError = "Ошибка подключения к базе данных предложений!";
