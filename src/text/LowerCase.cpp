/*
 * Lowers each UTF-16 unit on its own, so surrogate halves pass through unchanged.
 */
#include "text/LowerCase.h"

QString LowerCase(const QString& text)
{
    QString lower(text.size(), Qt::Uninitialized);
    const QChar* in = text.constData();
    QChar* out = lower.data();
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = in[i].toLower();
    return lower;
}
