#pragma once

#include <QString>

// Reads a text file in any of the nine supported encodings into line-normalised
// UTF-16 text (cut at the first NUL, every line ended by CR LF).
class ReadTextFile {
public:
    // Name of the encoding of the last file read successfully; empty before.
    QString encoding;

    // Returns the file's text. When the file cannot be opened or read, returns an
    // empty text, sets *error (if given) to a message naming the file and the
    // reason, and leaves encoding unchanged. *error is cleared on success.
    QString Read(const QString& path, QString* error = nullptr);
};

// Line normalisation of Read: cut at the first NUL; CR LF, lone CR and lone LF
// end lines; every line, the last included, is followed by CR LF.
QString NormaliseLines(const QString& text);
