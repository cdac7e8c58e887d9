#pragma once

#include "dictionary/WORDS_CHECKER.h"

#include <QString>
#include <algorithm>
#include <vector>

// A small dictionary of three lexemes and a stray word, added in ordinal order
// as the loader would. Form ids are unique; initial-form ids group the lexemes.
struct FixtureForm {
    int32_t id;
    const char* word;
    int32_t initformId;
};

inline const std::vector<FixtureForm>& FixtureForms()
{
    static const std::vector<FixtureForm> forms = {
        { 1, "кот", 1 },
        { 2, "кота", 1 },
        { 3, "коту", 1 },
        { 10, "пёс", 10 },
        { 11, "пса", 10 },
        { 20, "дом", 20 },
        { 21, "дома", 20 },
        { 30, "лес", 30 },
        { 40, "и", 40 },
    };
    return forms;
}

inline void FillFixtureDictionary(WORDS_CHECKER& dictionary)
{
    std::vector<FixtureForm> forms = FixtureForms();
    std::sort(forms.begin(), forms.end(), [](const FixtureForm& a, const FixtureForm& b) {
        return QString::fromUtf8(a.word) < QString::fromUtf8(b.word); // ordinal by UTF-16 unit
    });
    int32_t textUnits = 0;
    for (const FixtureForm& form : forms)
        textUnits += int32_t(QString::fromUtf8(form.word).size()) + 1;
    dictionary.Allocate(int32_t(forms.size()), textUnits);
    for (const FixtureForm& form : forms)
        dictionary.Add(form.id, QString::fromUtf8(form.word), form.initformId);
    dictionary.SetReady();
}
