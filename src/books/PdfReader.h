#pragma once

#include "books/Book.h"

// PDF through poppler: the text layer of the pages in reading order, laid out
// as a book's lines (running heads and page numbers out, paragraphs and
// hyphenated words joined: PdfLayout); title and author from the document's
// information. A PDF that opens only with a password is refused; one that
// only restricts copying or printing is read.
class PdfReader : public BookReader {
public:
    Status Read(QByteArray data, const BookLimits& limits, Book& book) const override;
};
