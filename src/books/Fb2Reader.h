#pragma once

#include "books/Book.h"

// FictionBook 2: the <body> sections in order, the notes bodies after the main
// text, no <binary> data; title and authors from <title-info>.
class Fb2Reader : public BookReader {
public:
    Status Read(QByteArray data, const BookLimits& limits, Book& book) const override;
};

// An FB2 book zipped alone (.fb2.zip): the first .fb2 entry.
class Fb2ZipReader : public BookReader {
public:
    Status Read(QByteArray data, const BookLimits& limits, Book& book) const override;
};
