#pragma once

#include "books/Book.h"

// Rich Text Format: the document's text with its paragraphs, footnotes after
// the main text; title and author from the {\info} group. Bytes are read in
// the document's code page (\ansicpg1251 or Windows-1252), \uN as Unicode.
class RtfReader : public BookReader {
public:
    Status Read(QByteArray data, const BookLimits& limits, Book& book) const override;
};
