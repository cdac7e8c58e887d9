#include "text/LowerCase.h"

namespace {

// QChar::toLower, answered without Qt's tables for Latin and Cyrillic
// letters, which are nearly all a Russian text holds.
char16_t LowerOf(char16_t c)
{
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c;
    if (c >= 0x0430 && c <= 0x045F) // а..я, ѐ..џ
        return c;
    if (c >= 0x0410 && c <= 0x042F) // А..Я
        return char16_t(c + 0x20);
    if (c >= 0x0400 && c <= 0x040F) // Ѐ..Џ, Ё among them
        return char16_t(c + 0x50);
    return char16_t(QChar::toLower(c));
}

} // namespace

QString LowerCase(const QString& text)
{
    QString lower(text.size(), Qt::Uninitialized);
    const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
    char16_t* out = reinterpret_cast<char16_t*>(lower.data());
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = LowerOf(in[i]);
    return lower;
}
