#pragma once

#include "books/Paragraphs.h"

#include <QString>

// The text of an HTML or XHTML page: the body's text with character references
// decoded, each block (paragraph, heading, list item, table cell, line break)
// a line of its own; <head>, <script>, <style> and comments left out. Markup
// need not be well-formed; the scan keeps no stack, so nesting costs nothing.
struct HtmlText {
    QString title; // the page's <title>
    QString author; // <meta name="author" content="…">
    Paragraphs lines;
};

HtmlText ParseHtml(QStringView page);

// The charset an HTML page declares in its first bytes (<meta charset>, or
// <meta http-equiv content="…; charset=…">, or the XML declaration); empty when none.
QString DeclaredCharset(const QByteArray& page);

// A page's bytes as text: a byte-order mark, else the declared charset
// (DeclaredCharset), else UTF-8 when the format says so (EPUB's XHTML), else
// detected as plain text is.
QString DecodePage(const QByteArray& page, bool utf8Unless, qsizetype* replaced = nullptr);

// Text with its character references (&amp; &#1078; &#x436; &nbsp; …) decoded.
QString DecodeReferences(QStringView text);
