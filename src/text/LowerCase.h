#pragma once

#include <QString>

// The one lower-casing that indexing, query preparation and search share:
// each UTF-16 code unit is replaced by its simple lower-case mapping
// (QChar::toLower), so the length never changes and ё stays ё.
QString LowerCase(const QString& text);
