#pragma once

#include <cstddef>

/** Strict UTF-8 validation (RFC 3629), the same whatever framework version the product is
    built with: the frameworks' own checks disagree on damaged text (JUCE 8 accepts a lead byte
    followed by an ASCII byte, JUCE 7 accepts overlong forms and surrogates).
*/
namespace Utf8Check
{
/** True when the numBytes bytes at text are well-formed UTF-8: every sequence complete,
    its continuation bytes in range, in its shortest form, and no surrogate or code point
    above U+10FFFF. A zero byte is an ordinary character here.
*/
bool isValid (const char* text, size_t numBytes) noexcept;
} // namespace Utf8Check
