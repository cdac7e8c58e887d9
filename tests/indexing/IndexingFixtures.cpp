/*
 * Turns test literals into the bytes of a text file and fills a dictionary in one pass: sort,
 * measure, allocate, add, mark ready.
 */
#include "IndexingFixtures.h"

#include "dictionary/WORDS_CHECKER.h"

#include <algorithm>

QByteArray Utf8WithBom(const QString& text)
{
    QString crlf = text;
    // Pairs shrink to LF first; otherwise "a\r\n" would come out as "a\r\r\n".
    crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return QByteArray("\xEF\xBB\xBF") + crlf.toUtf8();
}

void BuildDictionary(WORDS_CHECKER& dictionary, std::vector<std::tuple<QString, int, int>> entries)
{
    std::sort(entries.begin(), entries.end(),
        [](const auto& a, const auto& b) { return QStringView(std::get<0>(a)).compare(std::get<0>(b)) < 0; });
    // Counted in UTF-16 units, not bytes: "кот" and "мама" need 4 + 5 = 9.
    qsizetype textUnits = 0;
    for (const auto& entry : entries)
        textUnits += std::get<0>(entry).size() + 1; // each word is stored with a terminating zero
    dictionary.Allocate(int32_t(entries.size()), int32_t(textUnits));
    for (const auto& [word, id, initformId] : entries)
        dictionary.Add(id, word, initformId);
    dictionary.SetReady();
}
