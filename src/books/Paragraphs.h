#pragma once

#include <QString>
#include <QStringView>

// Collects a book's text paragraph by paragraph. Runs of white space (space,
// tab, CR, LF) inside a paragraph become one space, white space at either end
// of a paragraph goes, and an empty paragraph leaves no line.
class Paragraphs {
public:
    void Append(QStringView text);
    void Append(QChar c) { Append(QStringView(&c, 1)); }
    // Ends the paragraph at hand; the next text starts a new line.
    void Break() { pendingSpace_ = false, open_ = false; }
    // Appends another collector's lines (a book's notes after its main text).
    void AppendLines(const Paragraphs& other);
    bool isEmpty() const { return text_.isEmpty(); }
    qsizetype size() const { return text_.size(); }
    // The lines joined by CR LF, the last one ended too; empty when there are none.
    QString Text() const { return text_.isEmpty() ? QString() : text_ + QStringLiteral("\r\n"); }

private:
    QString text_;
    bool pendingSpace_ = false;
    bool open_ = false; // a paragraph is begun and takes more text
};

// Collapses the white space of a short text (a title, an author's name).
QString Simplified(QStringView text);
