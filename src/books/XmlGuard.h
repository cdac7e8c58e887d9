#pragma once

#include "books/Book.h"

#include <QString>
#include <QXmlStreamReader>

// Reads the tokens of an XML document for a book reader, refusing what a file
// from outside must not make it do: entity declarations (an external entity is
// never fetched, an internal one never expanded), nesting deeper than the
// limit, and XML that does not parse. References to the HTML entities that
// XHTML books use without declaring them (&nbsp; …) are read as text.
class XmlGuard {
public:
    XmlGuard(QXmlStreamReader& xml, const BookLimits& limits);

    // The next token, as QXmlStreamReader::readNext; false at the end of the
    // document or at the first fault (see status()).
    bool Next();
    // Characters of the token at hand, entity references resolved.
    QString Text() const;
    bool IsText() const;
    // The element's local name while at its start or end.
    QStringView Name() const { return xml_.name(); }
    bool IsStart() const { return xml_.tokenType() == QXmlStreamReader::StartElement; }
    bool IsEnd() const { return xml_.tokenType() == QXmlStreamReader::EndElement; }
    QStringView Attribute(const QString& localName) const;
    int depth() const { return depth_; }
    // Skips the element at hand (after its start) with all it holds.
    bool SkipElement();
    // Ok after the whole document; else what was wrong, in Russian.
    Status status() const;
    QXmlStreamReader& reader() { return xml_; }

private:
    QXmlStreamReader& xml_;
    const BookLimits& limits_;
    int depth_ = 0;
    QString fault_;
    bool ended_ = false;
};

// An XML document from bytes: one declaring a single-byte Cyrillic encoding
// (windows-1251, koi8-r …) is decoded here, since Qt reads UTF-8 and UTF-16 only.
void SetXmlData(QXmlStreamReader& xml, const QByteArray& data);

// The code page (1..5, as decode numbers them) of an encoding name, 0 for UTF-8
// and -1 for a name that is not one of them.
int CodePageOfCharset(QString name);
// Bytes of a single-byte code page (1..5) as UTF-16.
QString DecodeCodePage(const QByteArray& bytes, int codePage);
// A named HTML entity ("nbsp", "laquo" …) as text; empty when unknown.
QString NamedEntity(QStringView name);
