#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// What the framework's LV2 host reads besides the bundle it is given.
namespace Lv2Location
{
// A bundle in one of the host's default folders, other than the given one, that declares the
// plug-in with this URI. The host always reads those folders, and of two bundles with one URI
// it runs the binary of either, so a host that sees such a copy cannot be trusted to run ours.
// "~" in the folders is the home at the time of the call: ask while the host's home is in place.
inline juce::File otherCopy (juce::LV2PluginFormat& format, const juce::File& bundle, const juce::String& uri)
{
    const auto declaration = "<" + uri + ">";
    const auto defaults = format.getDefaultLocationsToSearch();

    for (int i = 0; i < defaults.getNumPaths(); ++i)
        for (const auto& entry : juce::RangedDirectoryIterator (defaults[i], false, "*", juce::File::findDirectories))
        {
            const auto candidate = entry.getFile();
            if (candidate.getLinkedTarget() != bundle.getLinkedTarget()
                && candidate.getChildFile ("manifest.ttl").loadFileAsString().contains (declaration))
                return candidate;
        }

    return {};
}
} // namespace Lv2Location
