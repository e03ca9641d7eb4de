#include "common/Utf8Check.h"

namespace Utf8Check
{
bool isValid (const char* text, size_t numBytes) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    size_t i = 0;

    while (i < numBytes)
    {
        const auto lead = bytes[i++];

        if (lead < 0x80)
            continue;

        // The RFC's table 3.9: the second byte's range depends on the lead, which is what
        // shuts out overlong forms (C0, C1, E0 80-9F, F0 80-8F), surrogates (ED A0-BF) and
        // code points above U+10FFFF (F4 90-BF, F5-FF); every later byte is 80-BF.
        int extraBytes = 0;
        unsigned char low = 0x80, high = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)
            extraBytes = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            extraBytes = 2;
            if (lead == 0xe0)
                low = 0xa0;
            else if (lead == 0xed)
                high = 0x9f;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            extraBytes = 3;
            if (lead == 0xf0)
                low = 0x90;
            else if (lead == 0xf4)
                high = 0x8f;
        }
        else
            return false;

        if (numBytes - i < (size_t) extraBytes)
            return false;

        if (bytes[i] < low || bytes[i] > high)
            return false;

        for (int n = 1; n < extraBytes; ++n)
            if ((bytes[i + (size_t) n] & 0xc0) != 0x80)
                return false;

        i += (size_t) extraBytes;
    }

    return true;
}
} // namespace Utf8Check
