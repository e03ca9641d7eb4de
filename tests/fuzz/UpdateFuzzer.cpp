// Feeds arbitrary bytes to the update check as the body of the service's answer: the one input
// a network attacker controls.
#include "update/CalvenroVersionChecker.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
[[noreturn]] void failure (const char* what, const juce::String& detail)
{
    std::fprintf (stderr, "update fuzzer: %s (%s)\n", what, detail.toRawUTF8());
    std::abort();
}

bool isWebAddress (const juce::String& url)
{
    return url.startsWithIgnoreCase ("https://") || url.startsWithIgnoreCase ("http://");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto answer = CalvenroVersionChecker::decide (data, size);

    if (! answer.has_value())
        return 0;

    if (size > (size_t) CalvenroVersionChecker::maxAnswerBytes)
        failure ("an answer over the limit was taken", juce::String ((juce::int64) size));

    // Whatever the body says, the address handed to the system's URL opener is a web page's.
    if (answer->downloadUrl.isNotEmpty() && ! isWebAddress (answer->downloadUrl))
        failure ("a download address that is no web page got through", answer->downloadUrl);

    if (! answer->updateAvailable
        && (answer->majorUpdate || answer->downloadUrl.isNotEmpty() || answer->availableVersion.isNotEmpty() || answer->changelog.isNotEmpty()))
        failure ("no update, yet details", answer->downloadUrl);

    // The same bytes always get the same decision.
    const auto again = CalvenroVersionChecker::decide (data, size);

    if (! again.has_value() || again->updateAvailable != answer->updateAvailable || again->downloadUrl != answer->downloadUrl)
        failure ("a second decision on the same bytes differs", answer->downloadUrl);

    // The cache keeps the answer under the same keys as JSON text; read back, it must decide the same.
    auto* cached = new juce::DynamicObject();
    const juce::var cachedVar (cached);
    cached->setProperty ("hay_actualizacion", answer->updateAvailable);
    cached->setProperty ("es_mayor", answer->majorUpdate);
    cached->setProperty ("version_disponible", answer->availableVersion);
    cached->setProperty ("changelog", answer->changelog);
    cached->setProperty ("url_descarga", answer->downloadUrl);
    const auto text = juce::JSON::toString (cachedVar).toStdString();
    const auto reread = CalvenroVersionChecker::decide (text.data(), text.size());

    if (text.size() <= (size_t) CalvenroVersionChecker::maxAnswerBytes
        && (! reread.has_value() || reread->updateAvailable != answer->updateAvailable || reread->majorUpdate != answer->majorUpdate
            || reread->availableVersion != answer->availableVersion || reread->changelog != answer->changelog || reread->downloadUrl != answer->downloadUrl))
        failure ("the answer read back from the cache differs", text);

    return 0;
}
