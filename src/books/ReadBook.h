#pragma once

#include "books/Book.h"

#include <QString>
#include <QStringList>

// The reader for a file's bytes, chosen by what they hold (a zip container and
// what is in it, an XML root, "{\rtf", "%PDF-"), the name's extension deciding only
// between plain text and HTML. A name that promises a container the bytes are
// not (an .epub that is no zip) gets no reader and *mismatch says why.
const BookReader* ReaderFor(const QByteArray& data, const QString& path, QString* mismatch);

// Reads the file at path into book. A failure names the file and what is wrong.
Status ReadBook(const QString& path, Book& book, const BookLimits& limits = {});

// Plain text and the book formats as name masks: "*.txt", "*.fb2", "*.fb2.zip" …
QStringList BookFileMasks();

// The book's title as the books table keeps it: "Автор. Название", the title
// alone, or empty when the file names no title.
QString StoredTitle(const Book& book);
