/*
 * Builds the result text in one pass; a fragment without sentences still adds its separator, so
 * each fragment leaves a mark.
 */
#include "search/SearchFragment.h"

QString ResultText(const QList<SearchFragment>& fragments)
{
    const QLatin1String separator(kSearchSeparator);
    QString text;
    for (const SearchFragment& fragment : fragments) {
        for (const FragmentSentence& sentence : fragment.sentences)
            text.append(sentence.text).append(u'\n');
        text.append(separator).append(u'\n');
    }
    return text;
}
