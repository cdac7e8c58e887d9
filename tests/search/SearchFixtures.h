#pragma once

#include "common/TestDictionary.h"
#include "dictionary/WORDS_CHECKER.h"

// A small dictionary of three lexemes and a stray word, in ordinal order as
// the loader fills it, ready. Form ids are unique; initial-form ids group the lexemes.
inline void FillFixtureDictionary(WORDS_CHECKER& dictionary)
{
    BuildDictionary(dictionary,
        {
            { 1, "кот", 1 },
            { 2, "кота", 1 },
            { 3, "коту", 1 },
            { 10, "пёс", 10 },
            { 11, "пса", 10 },
            { 20, "дом", 20 },
            { 21, "дома", 20 },
            { 30, "лес", 30 },
            { 40, "и", 40 },
        });
}

// The fixture dictionary, filled once for the whole test binary and only read.
inline const WORDS_CHECKER& FixtureDictionary()
{
    static WORDS_CHECKER* dictionary = [] {
        auto* d = new WORDS_CHECKER;
        FillFixtureDictionary(*d);
        return d;
    }();
    return *dictionary;
}
