#pragma once

#include "books/Book.h"

// Word documents (.docx, Office Open XML): the paragraphs of the main
// document, then footnotes and endnotes; title and author from the core
// properties.
class DocxReader : public BookReader {
public:
    Status Read(QByteArray data, const BookLimits& limits, Book& book) const override;
};

// OpenDocument text (.odt): the paragraphs and headings of the body, notes
// after the main text; title and author from meta.xml.
class OdtReader : public BookReader {
public:
    Status Read(QByteArray data, const BookLimits& limits, Book& book) const override;
};
