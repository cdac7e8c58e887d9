/*
 * Checks the plain text that ResultText builds from a list of search fragments. Each case pairs
 * fragments made by Fragment() with the exact expected string, and one loop compares them all. No
 * sentence ids or hit ids appear in the expected text, so only the sentences and the order of the
 * fragments shape it.
 */
#include "search/SearchFragment.h"

#include <gtest/gtest.h>

namespace {

const QString kSeparator(90, u'-');

// Numbers the texts upwards from hit, so the hit is the first sentence: Fragment(5, two texts)
// gets ids 5 and 6, while Fragment(50, {}) has a hit but no sentences.
SearchFragment Fragment(int32_t hit, std::initializer_list<const char*> texts)
{
    SearchFragment fragment;
    fragment.hitSentenceId = hit;
    int32_t id = hit;
    for (const char* text : texts)
        fragment.sentences.append({ id++, QString::fromUtf8(text) });
    return fragment;
}

// The result box's text as the search has always written it: sentences one per
// line, each fragment closed by 90 hyphens, every line ended by LF.
TEST(ResultText, GivesTheResultBoxText)
{
    struct Case {
        const char* name;
        QList<SearchFragment> fragments;
        QString expected;
    };
    const QString s = kSeparator;
    const Case cases[] = {
        { "nothing", {}, QString() },
        { "hit alone", { Fragment(3, { "Коту не спалось дома." }) },
            QStringLiteral("Коту не спалось дома.\n") + s + u'\n' },
        { "context cut at the start of the table", { Fragment(1, { "Кот спал.", "Дом стоял в лесу." }) },
            QStringLiteral("Кот спал.\nДом стоял в лесу.\n") + s + u'\n' },
        { "context cut at the end of the table", { Fragment(5, { "Пса видел кот у дома.", "Лес." }) },
            QStringLiteral("Пса видел кот у дома.\nЛес.\n") + s + u'\n' },
        { "missing sentence: the separator alone", { Fragment(50, {}) }, s + u'\n' },
        { "overlapping fragments each in full",
            { Fragment(3, { "Три.", "Четыре." }), Fragment(4, { "Четыре.", "Пять." }), Fragment(60, {}) },
            QStringLiteral("Три.\nЧетыре.\n") + s + QStringLiteral("\nЧетыре.\nПять.\n") + s + u'\n' + s
                + u'\n' },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResultText(c.fragments).toStdString(), c.expected.toStdString()) << c.name;
}

} // namespace
