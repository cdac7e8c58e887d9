#pragma once

#include <QString>

// Reads a text file in any of the nine supported encodings into line-normalised
// UTF-16 text (cut at the first NUL, every line ended by CR LF).
class ReadTextFile {
public:
    // Name of the encoding of the last file read successfully; empty before.
    QString encoding;
    // Ill-formed UTF-8 sequences of the last text, each read as one U+FFFD.
    qsizetype replaced = 0;

    // Returns the file's text. When the file cannot be opened or read, returns an
    // empty text, sets *error (if given) to a message naming the file and the
    // reason, and leaves encoding unchanged. *error is cleared on success.
    QString Read(const QString& path, QString* error = nullptr);

    // The same for bytes already in memory (a book's text, a page).
    QString Decode(const QByteArray& data);
};

// A text without a byte-order mark is UTF-8 when its well-formed multi-byte
// sequences outnumber its ill-formed ones this many times over (a sequence cut
// by the end of the text not counted). Single-byte Cyrillic prose gives at
// most 0.16 well-formed per ill-formed one, UTF-8 prose with a few damaged
// bytes thousands: the bound lies between with room on both sides.
inline constexpr int kUtf8WellFormedPerIllFormed = 50;

// Line normalisation of Read: cut at the first NUL; CR LF, lone CR and lone LF
// end lines; every line, the last included, is followed by CR LF.
QString NormaliseLines(const QString& text);
