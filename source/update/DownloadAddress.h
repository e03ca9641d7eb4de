#pragma once

#include <juce_core/juce_core.h>

/** The one rule for an update's download address. The address comes from an outside server
    and goes to the system's URL opener, which just as happily opens local files or starts
    programs and, on Linux, passes the address through a shell inside double quotes.
*/
namespace DownloadAddress
{
/** True for an http or https address (in any case) with a host, made only of characters a
    URI may hold, less '$', which the shell would expand inside its quotes. A character
    beyond ASCII is refused: toUri() turns an address holding one into one that may pass.
*/
bool isWebPage (const juce::String& address);

/** The URI an IRI stands for (RFC 3987, section 3.1): each character beyond ASCII becomes
    its UTF-8 bytes as %XX escapes with capital hex digits. ASCII stays as it is, a space
    and escapes already there among it.
*/
juce::String toUri (const juce::String& iri);
} // namespace DownloadAddress
