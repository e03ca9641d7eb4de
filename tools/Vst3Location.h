#pragma once

#include <juce_core/juce_core.h>

// Where the tools find the plug-in, and what the framework's VST3 host is given to open it.
namespace Vst3Location
{
// The folder hosts scan: per user on Linux, system-wide on Windows.
inline juce::File defaultBundle()
{
   #if JUCE_WINDOWS
    return juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory).getChildFile ("Common Files/VST3/Qyx Marlune.vst3");
   #else
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/Qyx Marlune.vst3");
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
