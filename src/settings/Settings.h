#pragma once

#include "common/Status.h"
#include "dictionary/LOAD_WORDS_FORMS.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// Strofalin.ini, Query.txt and DataBases.txt. No widgets here: the main window
// maps these values onto its controls.

// The profile (INI) file, read and written one key at a time. A write replaces
// an existing key or section in place and keeps every other line of the file.
namespace Profile {
// Integer text as the profile service reads it: surrounding blanks ignored, an
// optional sign, decimal digits or "0x" and hexadecimal digits; anything else
// (or a decimal value outside 32 bits) gives def.
int32_t ParseInt(const QString& text, int32_t def);

// found (when given) tells whether the key exists.
QString ReadString(const QString& file, const QString& section, const QString& key, const QString& def,
    bool* found = nullptr);
int32_t ReadInt(const QString& file, const QString& section, const QString& key, int32_t def);
// Creates the file if needed. A failure's message names the file.
Status WriteString(const QString& file, const QString& section, const QString& key, const QString& value);
} // namespace Profile

// How a saved list file is encoded; a file is written back the way it was read.
enum class SavedTextEncoding { System, Utf8Bom, Utf16LE, Utf16BE };

struct SavedText {
    QString text; // decoded, byte-order mark removed, line breaks untouched
    SavedTextEncoding encoding = SavedTextEncoding::System;
};

// Reads a file: a UTF-8 or UTF-16 byte-order mark selects that encoding, no mark
// the system encoding. Failed (with a message naming the file) when it cannot be read.
Status ReadSavedText(const QString& path, SavedText& out);
// Replaces the file atomically; the mark is written for the marked encodings.
Status WriteSavedText(const QString& path, const QString& text, SavedTextEncoding encoding);

// Query.txt: CR LF, LF and lone CR are line breaks; the box holds "\n".
QString QueryBoxTextFromFile(const QString& fileText);
// The box text with CR LF between lines, a final break only if the box has one.
QString QueryBoxTextToFile(const QString& boxText);
// DataBases.txt: one entry per line, an empty line an empty entry; a final
// line break adds no entry.
QStringList DatabaseListFromFile(const QString& fileText);
// Every entry followed by CR LF.
QString DatabaseListToFile(const QStringList& entries);

// What the main window restores and saves.
struct StoredOptions {
    int before = 0; // positions in the three lists
    int after = 0;
    int limit = 0;
    int limitValue = 0; // the limit itself, which may be typed in (LimitValue); 0 when not saved
    bool exact = false;
    int sample = 0; // position in the sample list (Sample): 0 the first hits in order
    DictionarySizes sizes;
};

struct RestoredSettings {
    bool settingsFileExists = false;
    StoredOptions options; // meaningful only when settingsFileExists
    bool hasQuery = false;
    QString queryText; // box form ("\n" line breaks)
    bool hasDatabases = false;
    QStringList databases;
    SavedTextEncoding queryEncoding = SavedTextEncoding::System;
    SavedTextEncoding databasesEncoding = SavedTextEncoding::System;
    Status status; // Failed when a saved list exists but could not be read
    bool queryUnreadable = false; // Query.txt exists but could not be read
    bool databasesUnreadable = false; // likewise DataBases.txt
};

inline const char* const kSettingsFileName = "Strofalin.ini";
inline const char* const kQueryFileName = "Query.txt";
inline const char* const kDatabasesFileName = "DataBases.txt";

RestoredSettings RestoreSettings(const QString& programDir);

// The build window's check boxes, each a key (0 or 1) of the section [Build]
// in Strofalin.ini: kCappedSentences ("Ограничить длину предложений (300
// символов, 30 слов)") and kDictionaryWordsOnly ("Только слова из словаря").
// Both are off when the key is missing. The window saves a box when it is
// toggled and reads it when it is made.
inline const char* const kCappedSentences = "CappedSentences";
inline const char* const kDictionaryWordsOnly = "DictionaryWordsOnly";
bool ReadBuildFlag(const QString& programDir, const char* key);
Status SaveBuildFlag(const QString& programDir, const char* key, bool on);

// The folder of the database used last (added to the search list, chosen,
// built into or created), where the database file dialogs start: key
// LastFolder of the section [Databases] in Strofalin.ini. Empty when none is
// remembered. Saving takes the folder of the given database file.
QString ReadLastDatabaseFolder(const QString& programDir);
Status SaveLastDatabaseFolder(const QString& programDir, const QString& databasePath);

struct SettingsToSave {
    StoredOptions options;
    QString queryText; // box form
    QStringList databases;
    SavedTextEncoding queryEncoding = SavedTextEncoding::System;
    SavedTextEncoding databasesEncoding = SavedTextEncoding::System;
    // A saved list that could not be read at start-up and whose box is still
    // empty is left as it is on disk instead of being replaced by nothing.
    bool keepQueryFile = false;
    bool keepDatabasesFile = false;
};

// Writes the eight keys in order, then Query.txt, then DataBases.txt; stops at the
// first failure and returns it.
Status SaveSettings(const QString& programDir, const SettingsToSave& settings);
