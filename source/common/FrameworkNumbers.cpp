/*
 * Walks the text once, from left to right, taking each number apart into integer digits, an
 * optional fraction and an optional exponent. It stops at the first run of digits that is too long
 * to be accepted.
 */
#include "common/FrameworkNumbers.h"

namespace FrameworkNumbers
{
namespace
{
    bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

    size_t skipDigits (const char* text, size_t i, size_t numBytes) noexcept
    {
        while (i < numBytes && isDigit (text[i]))
            ++i;

        return i;
    }
} // namespace

bool holdsOverlongNumber (const char* text, size_t numBytes, bool json) noexcept
{
    constexpr size_t maxIntegerDigits = 18, maxExponentDigits = 4;
    size_t i = 0;

    while (i < numBytes)
    {
        const auto c = text[i];

        if (json && c == '"')
        {
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string. An unclosed string ends the scan.
            for (++i; i < numBytes && text[i] != '"'; ++i)
                if (text[i] == '\\')
                    ++i;

            ++i;
            continue;
        }

        if (! isDigit (c))
        {
            ++i;
            continue;
        }

        const auto integerEnd = skipDigits (text, i, numBytes);

        if (json && integerEnd - i > maxIntegerDigits)
            return true;

        i = integerEnd;

        if (i < numBytes && text[i] == '.')
            i = skipDigits (text, i + 1, numBytes);

        if (i < numBytes && (text[i] == 'e' || text[i] == 'E'))
        {
            ++i;

            if (i < numBytes && (text[i] == '+' || text[i] == '-'))
                ++i;

            // Leading zeros add nothing to the exponent's value: e00012 counts as two digits and
            // passes, while e12345 counts as five and is refused.
            while (i < numBytes && text[i] == '0')
                ++i;

            const auto exponentEnd = skipDigits (text, i, numBytes);

            if (exponentEnd - i > maxExponentDigits)
                return true;

            i = exponentEnd;
        }
    }

    return false;
}
} // namespace FrameworkNumbers
