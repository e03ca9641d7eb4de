#include "update/DownloadAddress.h"

#include <string>

namespace DownloadAddress
{
bool isWebPage (const juce::String& address)
{
    const auto schemeEnd = address.indexOf ("://");

    if (schemeEnd < 0)
        return false;

    const auto scheme = address.substring (0, schemeEnd);

    if (! (scheme.equalsIgnoreCase ("https") || scheme.equalsIgnoreCase ("http")))
        return false;

    // RFC 3986's unreserved and reserved characters and '%'. Spaces, quotes, backquotes,
    // backslashes and control characters are none of them, so none reaches the shell.
    if (! address.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                "-._~:/?#[]@!&'()*+,;=%"))
        return false;

    const auto authority = address.substring (schemeEnd + 3).initialSectionNotContaining ("/?#");
    const auto host = authority.fromLastOccurrenceOf ("@", false, false).upToFirstOccurrenceOf (":", false, false);
    return host.isNotEmpty();
}

juce::String toUri (const juce::String& iri)
{
    constexpr const char* hexDigits = "0123456789ABCDEF";
    std::string uri;

    // The text is held as UTF-8, so the bytes beyond ASCII are those the RFC escapes.
    for (const auto* byte = iri.toRawUTF8(); *byte != 0; ++byte)
    {
        const auto value = (unsigned char) *byte;

        if (value < 0x80)
        {
            uri += *byte;
            continue;
        }

        uri += '%';
        uri += hexDigits[value >> 4];
        uri += hexDigits[value & 0x0f];
    }

    return juce::String (uri);
}
} // namespace DownloadAddress
