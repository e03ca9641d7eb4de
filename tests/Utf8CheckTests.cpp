/*
 * Checks the two guards that look at raw bytes before the framework's own readers do: one for
 * valid UTF-8, one for numbers with too many digits. Both are plain functions of a pointer and a
 * length, so the tests are tables of input and expected verdict with no shared state or order.
 * Separate checks cover the given length, which must be respected even where the buffer goes on.
 */
#include <gtest/gtest.h>

#include "common/FrameworkNumbers.h"
#include "common/Utf8Check.h"

#include <cstring>
#include <string>

namespace
{
struct Utf8Case
{
    const char* description;
    // A std::string and not a char pointer, because its length counts zero bytes. The "a\0b" case
    // has to reach the check as three bytes.
    std::string bytes;
    bool valid;
};

// The "J7"/"J8" notes mark the cases JUCE 7.0.5's or JUCE 8.0.12's own isValidString gets wrong.
const Utf8Case utf8Cases[] = {
    { "empty", "", true },
    { "ASCII", "<PARAM id=\"bypass\"/>", true },
    { "zero byte inside", std::string ("a\0b", 3), true },
    { "U+0080, first two-byte", "\xc2\x80", true },
    { "U+00E9 in text", "Apertura \xc3\xa9", true },
    { "U+07FF, last two-byte", "\xdf\xbf", true },
    { "U+0800, first three-byte", "\xe0\xa0\x80", true },
    { "U+D7FF, below the surrogates", "\xed\x9f\xbf", true },
    { "U+E000, above the surrogates", "\xee\x80\x80", true },
    { "U+FFFF, last three-byte", "\xef\xbf\xbf", true },
    { "U+10000, first four-byte", "\xf0\x90\x80\x80", true },
    { "U+10FFFF, last code point", "\xf4\x8f\xbf\xbf", true },

    { "two-byte lead then ASCII (J8 accepts)", "\xc3\x50", false },
    { "two-byte lead then a lead (J8 accepts)", "\xc3\xc3x", false },
    { "three-byte lead, ASCII third byte (J8 accepts)", "\xe2\x82\x41", false },
    { "three-byte lead, ASCII second byte (J8 accepts)", "\xe2\x41\x82", false },
    { "four-byte lead, ASCII last byte (J8 accepts)", "\xf0\x9f\x98\x41", false },
    { "overlong zero C0 80 (J7 accepts)", "\xc0\x80", false },
    { "overlong two-byte C1 BF (J7 accepts)", "\xc1\xbf", false },
    { "overlong three-byte E0 9F BF (J7 accepts)", "\xe0\x9f\xbf", false },
    { "overlong four-byte F0 8F BF BF (J7 accepts)", "\xf0\x8f\xbf\xbf", false },
    { "surrogate U+D800 (J7 accepts)", "\xed\xa0\x80", false },
    { "surrogate U+DFFF (J7 accepts)", "\xed\xbf\xbf", false },
    { "U+110000, above the last code point", "\xf4\x90\x80\x80", false },
    { "lead F5", "\xf5\x80\x80\x80", false },
    { "five-byte form", "\xf8\x88\x80\x80\x80", false },
    { "bytes FE and FF", "\xfe\xff", false },
    { "lone continuation byte", "a\x80", false },
    { "two-byte sequence cut by the end", "ab\xc3", false },
    { "three-byte sequence cut by the end", "ab\xe2\x82", false },
    { "four-byte sequence cut by the end", "ab\xf0\x9f\x98", false },
};
} // namespace

TEST (Utf8Check, FollowsRfc3629)
{
    for (const auto& c : utf8Cases)
        EXPECT_EQ (Utf8Check::isValid (c.bytes.data(), c.bytes.size()), c.valid) << c.description;
}

TEST (Utf8Check, ReadsOnlyTheGivenLength)
{
    // The byte after the counted ones would complete the sequence; it must not be looked at.
    const char text[] = "ab\xc3\xa9";
    // Four bytes take in both halves of the last character. With three, the lead byte C3 stands
    // without its second byte, and with two only ASCII is left.
    EXPECT_TRUE (Utf8Check::isValid (text, 4));
    EXPECT_FALSE (Utf8Check::isValid (text, 3));
    EXPECT_TRUE (Utf8Check::isValid (text, 2));
    // Empty input may come with a null pointer and counts as valid.
    EXPECT_TRUE (Utf8Check::isValid (nullptr, 0));
}

TEST (FrameworkNumbers, FindsNumbersThatOverflowTheFrameworksReaders)
{
    struct Case
    {
        const char* text;
        // Says whether the text is to be read as JSON. Then long integers count too, and whatever
        // stands inside quotes is skipped.
        bool json;
        // The limits go by digits, not by value: exponents pass with four digits and fail with
        // five, integers pass with 18 and fail with 19. So 1234567890123456789 is reported
        // although it would fit an int64. Signs and leading zeros are not counted.
        bool overlong;
    };

    const Case cases[] = {
        { "7.25", false, false },
        { "1e9999", false, false },
        { "1e99999", false, true },
        { "1E+1234567890", false, true },
        { ".5e-12345", false, true },
        { "1e-0000000001", false, false }, // leading zeros do not count
        { "7e", false, false },
        { "value 3.5 then 2e123456", false, true },
        { R"({"n": 123456789012345678})", true, false },
        { R"({"n": 1234567890123456789})", true, true },
        { R"({"n": -1234567890123456789.5})", true, true },
        { R"({"n": 0000000555555555555555555555555555555555001241068880e555001241068880})", true, true },
        { R"({"s": "1234567890123456789 1e99999"})", true, false }, // inside a string: not a number
        { R"({"s": "a \" 1e99999"})", true, false }, // escaped quote stays inside
        { R"({"s": "a \\", "n": 1e99999})", true, true }, // escaped backslash ends it
        { "1234567890123456789", false, false }, // only JSON reads integers into an int64
    };

    // strlen is enough here, as none of these texts holds a zero byte.
    for (const auto& c : cases)
        EXPECT_EQ (FrameworkNumbers::holdsOverlongNumber (c.text, std::strlen (c.text), c.json), c.overlong) << c.text;
}
