/*
 * Holds back each space and line end until the next non-blank character arrives, so none is
 * written for blank edges or empty paragraphs.
 */
#include "books/Paragraphs.h"

namespace {

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

} // namespace

void Paragraphs::Append(QStringView text)
{
    for (const QChar c : text) {
        if (IsBlank(c)) {
            // False while no paragraph is open, which drops leading blanks.
            pendingSpace_ = open_;
            continue;
        }
        if (!open_) {
            if (!text_.isEmpty())
                text_.append(QStringLiteral("\r\n"));
            open_ = true;
        } else if (pendingSpace_) {
            text_.append(u' ');
        }
        pendingSpace_ = false;
        text_.append(c);
    }
}

void Paragraphs::AppendLines(const Paragraphs& other)
{
    if (other.text_.isEmpty())
        return;
    if (!text_.isEmpty())
        text_.append(QStringLiteral("\r\n"));
    text_.append(other.text_);
    Break();
}

QString Simplified(QStringView text)
{
    Paragraphs one;
    one.Append(text);
    QString line = one.Text();
    // Removes the CR LF that Text() adds; an empty line stays empty.
    line.chop(2);
    return line;
}
