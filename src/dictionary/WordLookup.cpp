#include "dictionary/WordLookup.h"

void WordLookup::VisitPrefix(QStringView, const PrefixVisitor&) const
{
}

void WordLookup::FindFormTexts(QHash<int32_t, QString>&) const
{
}
