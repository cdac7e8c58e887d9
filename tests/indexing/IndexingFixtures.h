#pragma once

#include "common/TestSupport.h"
#include "indexing/TEXT_PROCESS.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

class WORDS_CHECKER;

// Text as UTF-8 with a byte-order mark and CR LF line ends.
QByteArray Utf8WithBom(const QString& text);

// The steps of the job, recorded as lines; the file list is given up front.
class RecordingSteps : public IndexingSteps {
public:
    struct Entry {
        QString path;
        QString sizeText;
    };
    QList<Entry> entries;
    QStringList events;
    QStringList messages;
    bool endRan = false;
    bool endCompleted = false;
    QString endMessage;
    int progressCount = 0;
    std::function<void(IndexingShared&)> onFile; // runs inside the file step

    void Start(IndexingShared& shared) override;
    void File(IndexingShared& shared) override;
    void Text(IndexingShared& shared) override;
    void Skip(IndexingShared& shared) override;
    void Message(IndexingShared& shared, const QString& text) override;
    void Progress(IndexingShared& shared) override;
    void End(IndexingShared& shared, bool completed, const QString& finalMessage) override;
};
