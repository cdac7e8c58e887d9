#pragma once

#include <QLocale>
#include <QString>

// A count as a Russian reader writes it: thousands apart, 3 220 718 (the gap is
// a no-break space, so a number never breaks across lines). For what people
// read only; files and the counts other programs parse keep plain digits.
inline QString CountText(qint64 count)
{
    return QLocale(QLocale::Russian).toString(count);
}

// A count with its noun as Russian agrees them: 1 предложение, 2 предложения,
// 5 предложений; 11 to 14 take the last form whatever their last digit.
inline QString CountWithNoun(qint64 count, const char* one, const char* few, const char* many)
{
    const qint64 tens = count % 100;
    const qint64 units = count % 10;
    const char* noun = many;
    if (tens < 11 || tens > 14)
        noun = units == 1 ? one : (units >= 2 && units <= 4) ? few : many;
    return CountText(count) + u' ' + QString::fromUtf8(noun);
}
