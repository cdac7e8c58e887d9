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

// A text without a byte-order mark that passes the byte-share test but is not
// well-formed UTF-8 is still read as UTF-8 when its well-formed multi-byte
// sequences outnumber its ill-formed ones this many times over (a sequence cut
// by the end of the text not counted). Single-byte Cyrillic prose gives at most
// 0.16 well-formed per ill-formed one (the 16 books of ru-lit in the five code
// pages; code page 866 the most), UTF-8 prose with a few damaged bytes
// thousands: the bound lies between with room on both sides.
inline constexpr int kUtf8WellFormedPerIllFormed = 50;
// After a UTF-8 mark the text is taken for UTF-8 unless its ill-formed
// sequences outnumber its well-formed ones; then the mark is a mistake (a
// Windows-1251 file saved with one) and the bytes after it are detected.
inline constexpr int kUtf8MarkWellFormedPerIllFormed = 1;

// Line normalisation of Read: cut at the first NUL; CR LF, lone CR and lone LF
// end lines; every line, the last included, is followed by CR LF.
QString NormaliseLines(const QString& text);
