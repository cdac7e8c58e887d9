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
