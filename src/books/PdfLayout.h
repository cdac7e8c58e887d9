#pragma once

#include "books/Paragraphs.h"

#include <QList>
#include <QRectF>
#include <QString>

// One line of a PDF page's text layer: its words with the spaces between them,
// and the box around them in points, y growing downwards.
struct PdfLine {
    QString text;
    QRectF box;
};

// The lines of one page in the order the text layer reads them.
using PdfPage = QList<PdfLine>;

// A word of a page's text layer, as poppler gives it in reading order.
struct PdfWord {
    QString text;
    QRectF box;
    bool spaceAfter = false;
};

// The words gathered into lines: a word goes on the line before it when it
// stands level with it and further right. The text layer breaks a justified
// line where its spaces are wide; this puts it together again.
PdfPage LinesOfWords(const QList<PdfWord>& words);

// Typeset pages as a book's lines. Running heads and page numbers (a line at
// the top or the foot of a page that stands there on other pages too, digits
// aside, or that is only a number) are left out; the lines of a paragraph are
// joined, across a page break too, a paragraph ending where the next line is
// indented, after a wider gap, or after a short line that ends a sentence; a
// word broken by a hyphen at a line end is made whole again, but one broken at
// its own hyphen keeps it: a word the book spells with a hyphen elsewhere, and
// the particles of «кто-то», «кто-нибудь», «всё-таки», «кое-как».
Paragraphs LayOutPages(const QList<PdfPage>& pages);
