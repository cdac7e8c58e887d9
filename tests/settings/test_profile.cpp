// The profile (INI) file's reading rules, without windows.
#include "settings/Settings.h"

#include <gtest/gtest.h>

TEST(ProfileIntegers, ParseLikeTheProfileService)
{
    const struct {
        const char* text;
        int32_t expected;
    } cases[] = {
        { "12", 12 },
        { " 12 ", 12 },
        { "+7", 7 },
        { "-3", -3 },
        { "0x1F", 31 },
        { "0X1f", 31 },
        { "-0x10", -16 },
        { "0xFFFFFFFF", -1 },
        { "0x100000000", 99 },
        { "0x", 99 },
        { "12abc", 99 },
        { "", 99 },
        { "1 2", 99 },
        { "0x 1", 99 },
        { "2147483647", 2147483647 },
        { "2147483648", 99 },
        { "-2147483648", INT32_MIN },
        { "--1", 99 },
        { "٣", 99 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Profile::ParseInt(QString::fromUtf8(c.text), 99), c.expected) << c.text;
}
