#pragma once

#include "books/Book.h"

// EPUB 2 and 3: the content documents in the order of the package's spine;
// title and authors from the package metadata.
class EpubReader : public BookReader {
public:
    Status Read(QByteArray data, const BookLimits& limits, Book& book) const override;
};
