#pragma once

#include "PluginLoader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class ClapPluginInstance;

/** The one plug-in file the conformance suite checks (a .vst3 bundle, a .lv2 bundle or a
    .clap file), loaded the way a host loads it. Every check goes through the framework's
    AudioPluginInstance, so one suite serves all formats.
*/
class PluginUnderTest
{
public:
    using Format = PluginLoader::Format;

    explicit PluginUnderTest (const juce::File& pluginFile);
    ~PluginUnderTest();

    /** The plug-in of this run, made by main() from the command line or the environment. */
    static PluginUnderTest& get();
    static void setCurrent (PluginUnderTest*);

    Format getFormat() const noexcept { return loader->getFormat(); }
    juce::String getFormatName() const { return loader->getFormatName(); }
    juce::File getFile() const { return loader->getFile(); }

    /** Why no instance can be made, or empty. */
    juce::String getProblem() const { return problem; }

    /** A new instance, prepared by the host's default layout; nullptr and a message on failure. */
    std::unique_ptr<juce::AudioPluginInstance> createInstance (juce::String& error, double sampleRate = 44100.0, int blockSize = 512);

    /** The bytes the plug-in itself writes, without the host's wrapping (the VST3 host wraps
        the component's state in XML of its own). */
    juce::MemoryBlock getPluginState (juce::AudioPluginInstance&) const;
    void setPluginState (juce::AudioPluginInstance&, const juce::MemoryBlock&) const;

    /** Whether the format's ports allow a mono layout (LV2 ports are fixed at build time). */
    bool offersMono() const noexcept { return getFormat() != Format::lv2; }

    /** The instance as our CLAP host, or nullptr for the other formats. */
    static ClapPluginInstance* asClap (juce::AudioPluginInstance&);

private:
    std::unique_ptr<PluginLoader> loader;
    juce::String problem;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginUnderTest)
};
