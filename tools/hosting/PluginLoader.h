#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** Opens one plug-in file the way a DAW does: a .vst3 bundle (or, on Windows, its module), an
    .lv2 bundle, or a .clap file through our own CLAP host. Every instance is a framework
    AudioPluginInstance, so whoever uses it treats the formats alike.

    The framework's LV2 host reads the user's and the system's LV2 folders when the loader is
    made; a caller that must not see the user's copies makes the loader while the home is
    elsewhere. A copy of the same plug-in in those folders is refused: of two bundles with one
    URI, the host may run either's binary.
*/
class PluginLoader
{
public:
    enum class Format
    {
        vst3,
        lv2,
        clap
    };

    /** Finds the plug-in in the file; getProblem() says why, if it cannot. The host name is what
        our CLAP host calls itself towards the plug-in. */
    PluginLoader (const juce::File& pluginFile, const juce::String& clapHostName);
    ~PluginLoader();

    Format getFormat() const noexcept { return format; }
    juce::String getFormatName() const;
    juce::File getFile() const { return file; }

    /** Why no instance can be made, or empty. */
    juce::String getProblem() const { return problem; }

    /** What the format's scan found (VST3, LV2); CLAP instances describe themselves. */
    const juce::PluginDescription& getDescription() const noexcept { return description; }

    /** A new instance, prepared by the host's default layout; nullptr and a message on failure. */
    std::unique_ptr<juce::AudioPluginInstance> createInstance (juce::String& error, double sampleRate = 44100.0, int blockSize = 512) const;

private:
    void findVst3();
    void findLv2();

    juce::File file;
    Format format;
    juce::String clapHostName;
    juce::String problem;
    std::unique_ptr<juce::AudioPluginFormat> host;
    juce::PluginDescription description;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginLoader)
};
