#pragma once

#include <QString>

// Which word-form dictionary is meant: forms.db's table meta names its source,
// the source's version and the version of the rules that chose its rows. Form
// ids mean the same thing only within one such version, so a sentence database
// records the version that built it.
struct DictionaryVersion {
    QString source;
    QString sourceVersion;
    QString contentVersion;

    // A forms.db without meta (made before it had one, or by hand) says nothing.
    bool known() const { return !contentVersion.isEmpty(); }

    // As messages show it: "az 0.2.3, состав 2", or that nothing is known.
    QString text() const
    {
        if (!known())
            return QStringLiteral("без указания версии");
        return QStringLiteral("%1 %2, состав %3").arg(source, sourceVersion, contentVersion);
    }

    friend bool operator==(const DictionaryVersion&, const DictionaryVersion&) = default;
};
