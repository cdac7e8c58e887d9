#pragma once

#include "books/Book.h"

// Plain text in any of the reader's encodings, cleaned as ever: markup spans
// stripped, wrapped lines joined. It names no title.
class PlainTextReader : public BookReader {
public:
    Status Read(QByteArray data, const BookLimits& limits, Book& book) const override;
};

// A saved web page: the body's text, the title from <title>, the encoding
// from the page's declaration or, without one, as plain text finds it.
class HtmlReader : public BookReader {
public:
    Status Read(QByteArray data, const BookLimits& limits, Book& book) const override;
};
