/*
 * Puts a guarded layer over QXmlStreamReader and prepares the bytes that are fed to it. SetXmlData
 * decodes single-byte Cyrillic documents first, using CodePageOfCharset and DecodeCodePage, and
 * leaves other data to Qt. A reader then pulls tokens with Next, which tracks the depth and stops
 * for good at the first fault or at the end, and asks status() afterwards which of the two it was.
 */
#include "books/XmlGuard.h"

#include "text/decode.h"

#include <QHash>
#include <QRegularExpression>

// Only references are kept, so the stream reader and the limits must outlive the guard. Namespace
// processing splits off prefixes, which lets names be compared by their local part.
XmlGuard::XmlGuard(QXmlStreamReader& xml, const BookLimits& limits)
    : xml_(xml)
    , limits_(limits)
{
    // External entities are never read; internal ones are refused below.
    xml_.setNamespaceProcessing(true);
}

bool XmlGuard::Next()
{
    // A fault or the end is final: later calls return false without touching the stream, so the
    // first fault is the one reported.
    if (!fault_.isEmpty() || ended_)
        return false;
    const auto token = xml_.readNext();
    switch (token) {
    case QXmlStreamReader::Invalid:
        fault_ = QStringLiteral("XML не разбирается, строка %1: %2")
                     .arg(xml_.lineNumber())
                     .arg(xml_.errorString());
        return false;
    case QXmlStreamReader::EndDocument:
        ended_ = true;
        return false;
    case QXmlStreamReader::DTD:
        // The whole document is refused at its DTD, before any element could use a declared
        // entity. A DOCTYPE that declares none passes.
        if (!xml_.entityDeclarations().isEmpty()) {
            fault_ = QStringLiteral("в XML объявлены сущности (<!ENTITY>), такие файлы не читаются");
            return false;
        }
        break;
    case QXmlStreamReader::StartElement:
        // The root element has depth 1, and a depth equal to the limit is still accepted.
        if (++depth_ > limits_.depth) {
            fault_ = QStringLiteral("элементы XML вложены глубже %1 уровней").arg(limits_.depth);
            return false;
        }
        break;
    case QXmlStreamReader::EndElement:
        --depth_;
        break;
    default:
        break;
    }
    return true;
}

bool XmlGuard::IsText() const
{
    return (xml_.tokenType() == QXmlStreamReader::Characters && !xml_.isComment())
        || xml_.tokenType() == QXmlStreamReader::EntityReference;
}

QString XmlGuard::Text() const
{
    // A reference is turned into its character by name; a name missing from the table gives an
    // empty string, so it vanishes from the text.
    if (xml_.tokenType() == QXmlStreamReader::EntityReference)
        return NamedEntity(xml_.name());
    return xml_.text().toString();
}

QStringView XmlGuard::Attribute(const QString& localName) const
{
    // The prefix is ignored, so "l:href" and "xlink:href" both answer to "href"; the first match
    // wins. A missing attribute gives a null view.
    for (const QXmlStreamAttribute& attribute : xml_.attributes()) {
        if (attribute.name() == localName)
            return attribute.value();
    }
    return {};
}

// Must be called while the element's start is the current token. With the element at depth 3, a
// child goes to 4 and back to 3, and the element's own end brings 2 and stops the loop. That end
// tag is then already consumed, so the caller's next Next() moves past it. False means a fault or
// the end came first.
bool XmlGuard::SkipElement()
{
    const int depth = depth_;
    while (depth_ >= depth) {
        if (!Next())
            return false;
    }
    return true;
}

Status XmlGuard::status() const
{
    if (!fault_.isEmpty())
        return Status::Failed(fault_);
    // A caller that stops before Next() returns false also lands here, so the document has to be
    // read to its end before asking.
    if (!ended_)
        return Status::Failed(QStringLiteral("XML не разбирается: документ оборван"));
    return Status::Ok();
}

int CodePageOfCharset(QString name)
{
    // Names are compared whole after trimming and lowering, so an alias that is not listed gives
    // -1.
    name = name.trimmed().toLower();
    if (name == u"utf-8" || name == u"utf8")
        return 0;
    if (name == u"windows-1251" || name == u"cp1251" || name == u"x-cp1251")
        return kWindows1251;
    if (name == u"ibm866" || name == u"cp866" || name == u"866")
        return kCp866;
    if (name == u"x-mac-cyrillic" || name == u"maccyrillic" || name == u"x-mac-ukrainian")
        return kMacCyrillic;
    if (name == u"iso-8859-5" || name == u"iso8859-5")
        return kIso8859_5;
    if (name == u"koi8-r" || name == u"koi8-u" || name == u"koi8r")
        return kKoi8R;
    return -1;
}

QString DecodeCodePage(const QByteArray& bytes, int codePage)
{
    // Goes in two steps, from the code page to Windows-1251 and from there to UTF-16. Each byte
    // yields exactly one character, which SetXmlData relies on.
    const unsigned char* toWindows1251 = decode::MapToWindows1251(codePage);
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char b : bytes)
        *out++ = QChar(decode::Windows1251ToUtf16(toWindows1251[static_cast<unsigned char>(b)]));
    return text;
}

void SetXmlData(QXmlStreamReader& xml, const QByteArray& data)
{
    // Only a declaration at the very start counts, after blanks at most, and it has to fit in the
    // 256 bytes examined.
    static const QRegularExpression declaration(
        QStringLiteral(R"(^\s*<\?xml[^>]*?encoding\s*=\s*["']([A-Za-z0-9._-]+)["'])"));
    const QString head = QString::fromLatin1(data.left(256));
    const QRegularExpressionMatch match = declaration.match(head);
    const int codePage = match.hasMatch() ? CodePageOfCharset(match.captured(1)) : 0;
    if (codePage <= 0) { // UTF-8, UTF-16 (Qt reads the mark) or a name Qt judges
        xml.addData(data);
        return;
    }
    // Decoded here, the declaration saying so, and handed on as UTF-8.
    QString text = DecodeCodePage(data, codePage);
    // Latin-1 and DecodeCodePage both give one character per byte, so the offsets matched in head
    // also hold in text. The name must change because the bytes handed on are UTF-8 and would
    // otherwise contradict their declaration.
    text.replace(match.capturedStart(1), match.capturedLength(1), QStringLiteral("UTF-8"));
    xml.addData(text.toUtf8());
}

QString NamedEntity(QStringView name)
{
    // Keys are case-sensitive: "prime" and "Prime" are different characters. A value is a single
    // UTF-16 unit, so a character beyond U+FFFF would not fit.
    static const QHash<QString, char16_t> entities = {
        { QStringLiteral("nbsp"), 0x00A0 },
        { QStringLiteral("amp"), u'&' },
        { QStringLiteral("lt"), u'<' },
        { QStringLiteral("gt"), u'>' },
        { QStringLiteral("quot"), u'"' },
        { QStringLiteral("apos"), u'\'' },
        { QStringLiteral("laquo"), 0x00AB },
        { QStringLiteral("raquo"), 0x00BB },
        { QStringLiteral("ldquo"), 0x201C },
        { QStringLiteral("rdquo"), 0x201D },
        { QStringLiteral("bdquo"), 0x201E },
        { QStringLiteral("lsquo"), 0x2018 },
        { QStringLiteral("rsquo"), 0x2019 },
        { QStringLiteral("sbquo"), 0x201A },
        { QStringLiteral("mdash"), 0x2014 },
        { QStringLiteral("ndash"), 0x2013 },
        { QStringLiteral("minus"), 0x2212 },
        { QStringLiteral("hellip"), 0x2026 },
        { QStringLiteral("shy"), 0x00AD },
        { QStringLiteral("thinsp"), 0x2009 },
        { QStringLiteral("ensp"), 0x2002 },
        { QStringLiteral("emsp"), 0x2003 },
        { QStringLiteral("copy"), 0x00A9 },
        { QStringLiteral("reg"), 0x00AE },
        { QStringLiteral("deg"), 0x00B0 },
        { QStringLiteral("middot"), 0x00B7 },
        { QStringLiteral("bull"), 0x2022 },
        { QStringLiteral("times"), 0x00D7 },
        { QStringLiteral("sect"), 0x00A7 },
        { QStringLiteral("para"), 0x00B6 },
        { QStringLiteral("numero"), 0x2116 },
        { QStringLiteral("prime"), 0x2032 },
        { QStringLiteral("Prime"), 0x2033 },
        { QStringLiteral("acute"), 0x00B4 },
        { QStringLiteral("zwnj"), 0x200C },
        { QStringLiteral("zwj"), 0x200D },
    };
    const auto found = entities.constFind(name.toString());
    return found == entities.cend() ? QString() : QString(QChar(*found));
}
