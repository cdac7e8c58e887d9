#pragma once

#include "common/Status.h"

#include <QByteArray>
#include <QString>

// What a reader makes of one file: the book's own title and author (empty
// where the file says none) and its text in reading order, one paragraph a
// line, lines joined by CR LF. Nothing after the reader knows the format.
struct Book {
    QString title;
    QString author;
    QString text;
    // What the file was read as: a book format ("FB2", "EPUB" …) or, for plain
    // text, its encoding ("UTF-8", "Windows-1251" …).
    QString format;
    // Ill-formed UTF-8 sequences read as U+FFFD.
    qsizetype replaced = 0;
};

// Bounds on what one file may make the readers do. Files from a library are
// outside input: a small zip may expand without end, an XML file may nest
// without end.
struct BookLimits {
    qint64 entryBytes = qint64(256) << 20; // one expanded zip entry
    qint64 bookBytes = qint64(512) << 20; // all expanded entries of one book
    int depth = 512; // nested XML elements
    int pages = 20000; // pages of a PDF
};

// One book format: bytes in, a book out. A failure's message says what is
// wrong with the file in Russian, without its path; nothing of a file that
// fails is kept. The bytes are the reader's to drop as soon as it can.
class BookReader {
public:
    virtual ~BookReader() = default;
    virtual Status Read(QByteArray data, const BookLimits& limits, Book& book) const = 0;
};
