#pragma once

#include <cstddef>

/** The framework's number readers (JUCE 7.0.5 and 8.0.12 alike) accumulate digits in plain
    integers: an exponent of ten or more digits overflows readDoubleValue's int, and a JSON number
    of twenty or more digits overflows the JSON parser's int64. Both are undefined behaviour
    and yield arbitrary values, so text holding such a number is refused before it reaches them.
*/
namespace FrameworkNumbers
{
/** True when one of the numbers in the text has an exponent of more than four digits
    (leading zeros aside) or, with json set, more than 18 digits before its point. With json
    set, quoted strings are skipped: only numbers outside them are parsed as numbers.
*/
bool holdsOverlongNumber (const char* text, size_t numBytes, bool json) noexcept;
} // namespace FrameworkNumbers
