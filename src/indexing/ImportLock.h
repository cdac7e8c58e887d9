#pragma once

#include <QLockFile>
#include <QString>
#include <functional>

// The import files (sequences.in, words.in, temp.out, temp.err) live in the
// program folder, and the first free ids are read from the target database:
// two runs (two windows, a window and strofalin-cli, two consoles) must never
// import at the same time, or they overwrite each other's files and hand out
// the same ids. One lock file in the program folder serialises the import of
// a file across processes; a lock left by a killed run (its process is gone)
// or a lock file that names no process is taken over.
class ImportLock {
public:
    enum class Outcome { Locked, Stopped, Failed };

    explicit ImportLock(const QString& programDir);
    ~ImportLock(); // releases the lock if held

    // Waits until the lock is held. Calls waiting() once when another process
    // holds it, and gives up with Stopped as soon as stopAsked() says so.
    // Failed (with error()) when the lock file cannot be made.
    Outcome Acquire(const std::function<bool()>& stopAsked, const std::function<void()>& waiting);
    void Release();
    const QString& error() const { return error_; }

    static QString FileName();

private:
    void RemoveIfUnreadable();

    QLockFile file_;
    QString error_;
};
