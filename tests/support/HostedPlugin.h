#pragma once

#include "PluginLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The bundles the host-level tests load the way a DAW does.
namespace HostedPlugin
{
// The bundles of this build, unless the environment names others (an installed copy, say).
inline juce::File bundle (const char* variable, const char* builtPath)
{
    const auto* path = std::getenv (variable);
    return juce::File (path != nullptr ? path : builtPath);
}

inline juce::File vst3Bundle() { return bundle ("MARLUNE_VST3", MARLUNE_VST3_BUNDLE); }
inline juce::File clapFile() { return bundle ("MARLUNE_CLAP", MARLUNE_CLAP_FILE); }
inline juce::File lv2Bundle()
{
#ifdef MARLUNE_LV2_BUNDLE
    return bundle ("MARLUNE_LV2", MARLUNE_LV2_BUNDLE);
#else
    return {}; // this build makes no LV2
#endif
}

constexpr auto hostName = "Qyx Marlune test host";

/** An instance of the loader's plug-in; a failure is the test's. */
inline std::unique_ptr<juce::AudioPluginInstance> createInstance (const PluginLoader& loader, double sampleRate = 44100.0, int blockSize = 512)
{
    juce::String error;
    auto instance = loader.createInstance (error, sampleRate, blockSize);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}
} // namespace HostedPlugin
