#pragma once

#include <juce_core/juce_core.h>

// Where the tools find the plug-in, and what the framework's VST3 host is given to open it.
namespace Vst3Location
{
// Where the plug-in is installed: system-wide on Windows; on Linux per user (copied by hand
// or by the demo) before the system's folder (the Debian package). The first that exists,
// else the first place looked at.
inline juce::File defaultBundle()
{
#if JUCE_WINDOWS
    return juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory).getChildFile ("Common Files/VST3/Qyx Marlune.vst3");
#else
    const juce::File perUser = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/Qyx Marlune.vst3");
    const juce::File system ("/usr/lib/vst3/Qyx Marlune.vst3");
    return perUser.exists() || ! system.exists() ? perUser : system;
#endif
}

// The module binary inside a bundle folder.
inline juce::File moduleBinary (const juce::File& bundle)
{
#if JUCE_WINDOWS
    return bundle.getChildFile ("Contents/x86_64-win").getChildFile (bundle.getFileName());
#else
    return bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
#endif
}

// JUCE 7's VST3 host on Windows opens only the module binary, not the bundle folder around it.
inline juce::File fileToOpen (const juce::File& plugin)
{
#if JUCE_WINDOWS
    if (plugin.isDirectory())
        return moduleBinary (plugin);
#endif
    return plugin;
}
} // namespace Vst3Location
