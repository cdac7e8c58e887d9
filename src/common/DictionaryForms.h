#pragma once

#include "common/DictionaryVersion.h"

#include <QStringView>
#include <cstdint>
#include <functional>

// Every form of a word-form dictionary with its spelling, for work on a
// sentence database that needs to know how its form ids are written: the
// lists of each short prefix's words, kept with the words' sentence lists.
struct DictionaryForms {
    using Visit = std::function<void(int32_t id, int32_t initformId, QStringView spelling)>;
    DictionaryVersion version;
    // Calls visit for every form, in no particular order; empty when the
    // dictionary cannot list them (not loaded, or read from forms.db a word at a time).
    std::function<void(const Visit& visit)> forEach;
};
