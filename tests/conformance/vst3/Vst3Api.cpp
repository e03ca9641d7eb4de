/*
 * Turns the SDK's UTF-16 texts, class ids and result codes into plain strings, and UTF-8 back into
 * UTF-16. Text conversions go through juce::String, while ids and result codes are formatted so
 * that they read the same on platforms that store or number them differently.
 */
#include "Vst3Api.h"

#include <juce_core/juce_core.h>

namespace Vst3
{
// Stops at the terminator or at maxLength, whichever comes first, so a fixed-size array filled to
// its last character is not read past its end.
std::string toUtf8 (const char16* text, size_t maxLength)
{
    if (text == nullptr)
        return {};
    size_t length = 0;
    while (length < maxLength && text[length] != 0)
        ++length;
    const auto* utf16 = reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text);
    return juce::String (juce::CharPointer_UTF16 (utf16), juce::CharPointer_UTF16 (utf16 + length)).toStdString();
}

// Without a length to stop at, the text must be null or end in a terminator.
std::string toUtf8 (const Vst::TChar* text)
{
    return toUtf8 (text, SIZE_MAX);
}

std::u16string toUtf16 (const std::string& text)
{
    std::u16string result;
    const auto converted = juce::String::fromUTF8 (text.c_str(), (int) text.size());
    for (auto p = converted.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = (uint32_t) p.getAndAdvance();
        if (c < 0x10000)
        {
            result.push_back ((char16_t) c);
        }
        else
        {
            // Above 0xffff a character takes two units: U+1F600 less 0x10000 is 0xf600, whose
            // upper bits give 0xd83d and lower ten bits 0xde00.
            result.push_back ((char16_t) (0xd800 + ((c - 0x10000) >> 10)));
            result.push_back ((char16_t) (0xdc00 + ((c - 0x10000) & 0x3ff)));
        }
    }
    return result;
}

std::string hexOf (const TUID id)
{
    // The four 32-bit parts of the id, as hosts print it: Windows keeps the first two parts'
    // bytes in COM's order, other platforms all in order.
    const auto* bytes = reinterpret_cast<const uint8*> (id);
    const auto bigEndian = [bytes] (int at)
    { return (uint32) bytes[at] << 24 | (uint32) bytes[at + 1] << 16 | (uint32) bytes[at + 2] << 8 | (uint32) bytes[at + 3]; };
#if COM_COMPATIBLE
    const auto littleEndian16 = [bytes] (int at)
    { return (uint32) bytes[at] | (uint32) bytes[at + 1] << 8; };
    // For example, leading bytes 78 56 34 12 give 0x5678 and 0x1234, joined as 12345678. The last
    // eight bytes are read in order on every platform.
    const uint32 parts[] = { littleEndian16 (0) | littleEndian16 (2) << 16, littleEndian16 (4) << 16 | littleEndian16 (6), bigEndian (8), bigEndian (12) };
#else
    const uint32 parts[] = { bigEndian (0), bigEndian (4), bigEndian (8), bigEndian (12) };
#endif
    juce::String text;
    // Padding keeps leading zeros, so 0x1a becomes 0000001A and an id is always 32 digits.
    // Widening the unsigned part to 64 bits keeps a set top bit from turning it negative.
    for (const auto part : parts)
        text << juce::String::toHexString ((juce::int64) part).paddedLeft ('0', 8).toUpperCase();
    return text.toStdString();
}

// The numbers behind these names differ between COM and other platforms, so the names keep texts
// comparable. kResultTrue shares its value with kResultOk and reads as that; a code not listed is
// given in decimal.
std::string resultName (tresult result)
{
    switch (result)
    {
        case kResultOk:
            return "kResultOk";
        case kResultFalse:
            return "kResultFalse";
        case kInvalidArgument:
            return "kInvalidArgument";
        case kNotImplemented:
            return "kNotImplemented";
        case kInternalError:
            return "kInternalError";
        case kNotInitialized:
            return "kNotInitialized";
        case kOutOfMemory:
            return "kOutOfMemory";
        case kNoInterface:
            return "kNoInterface";
        default:
            return std::to_string (result);
    }
}
} // namespace Vst3
