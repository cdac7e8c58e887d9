#pragma once

#include "text/Segmentation.h"

// How the indexing job cuts a sentence into the words it looks up; the
// database check cuts stored sentences the same way.

// Words per sentence that are looked up, unless whole sentences are indexed.
inline constexpr int kWordWindow = 30;
