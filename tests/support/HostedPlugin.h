#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdlib>

// Loading the built bundles the way a DAW does, for the host-level tests.
namespace HostedPlugin
{
// The bundles of this build, unless the environment names others (an installed copy, say).
inline juce::File bundle (const char* variable, const char* builtPath)
{
    const auto* path = std::getenv (variable);
    return juce::File (path != nullptr ? path : builtPath);
}

inline juce::File vst3Bundle() { return bundle ("MARLUNE_VST3", MARLUNE_VST3_BUNDLE); }
inline juce::File lv2Bundle() { return bundle ("MARLUNE_LV2", MARLUNE_LV2_BUNDLE); }

inline std::unique_ptr<juce::AudioPluginInstance> createInstance (juce::AudioPluginFormat& format,
                                                                  const juce::String& fileOrId,
                                                                  juce::PluginDescription& description,
                                                                  double sampleRate = 44100.0,
                                                                  int blockSize = 512)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, fileOrId);
    if (found.size() != 1)
        return nullptr;

    description = *found[0];
    juce::String error;
    auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}
} // namespace HostedPlugin
