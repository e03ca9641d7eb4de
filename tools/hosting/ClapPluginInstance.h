#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ClapApi.h"

#include <vector>

/** Our own CLAP host, written against the CLAP headers alone: loads a .clap file, creates its
    first plug-in and drives it through the C API. As an AudioPluginInstance it renders and
    restores state as the framework's VST3 host does, so tools and tests treat both alike; the
    raw API stays reachable for checks the framework has no words for.

    Everything runs on the thread that loaded the plug-in, which is its main and audio thread.
*/
class ClapPluginInstance : public juce::AudioPluginInstance
{
public:
    /** Loads the file's first plug-in and initialises it, introducing itself to the plug-in
        by the given name; nullptr and a message on failure. */
    static std::unique_ptr<ClapPluginInstance> load (const juce::File& clapFile, const juce::String& hostName, juce::String& error);

    ~ClapPluginInstance() override;

    /** A parameter value change at a frame of the next block, in the plug-in's own units. */
    struct ParameterEvent
    {
        uint32_t frame;
        clap_id id;
        double value;
    };

    /** Processes one block in place with the given events (ordered by frame) and whatever the
        parameters' setValue queued, which goes first at frame 0. */
    clap_process_status process (juce::AudioBuffer<float>& buffer, const std::vector<ParameterEvent>& events);

    const clap_plugin_entry& getEntry() const noexcept { return *entry; }
    const clap_plugin_descriptor& getDescriptor() const noexcept { return *descriptor; }
    const clap_plugin& getPlugin() const noexcept { return *plugin; }

    template <typename Extension>
    const Extension* getExtension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    /** The plug-in's CLAP parameter id of a parameter of getParameters(). */
    static clap_id getClapId (const juce::AudioProcessorParameter&);

    /** The CLAP state as the plug-in writes it, or false. */
    bool saveState (juce::MemoryBlock& state);
    /** Loads a CLAP state; the plug-in's answer. */
    bool loadState (const juce::MemoryBlock& state);

    /** Runs what the plug-in asked the host to run on its main thread: timers, file descriptors
        that are ready, and its main-thread callback. */
    void runMainThreadWork();

    /** Messages the plug-in logged, one per line, with their severity. */
    juce::StringArray getLogMessages() const;

    //==============================================================================
    void fillInPluginDescription (juce::PluginDescription&) const override;
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioPluginInstance::processBlock;
    bool isBusesLayoutSupported (const BusesLayout&) const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

private:
    class Parameter;
    struct Module;

    ClapPluginInstance (std::unique_ptr<Module>, const BusesProperties&);

    bool applyLayout (const BusesLayout&) const;
    void processorLayoutsChanged() override;
    void flushParameters();
    void refreshParameterValues();

    static const void* getHostExtension (const clap_host*, const char* id);
    static Module& from (const clap_host*);

    std::unique_ptr<Module> module;
    const clap_plugin_entry* entry = nullptr;
    const clap_plugin_descriptor* descriptor = nullptr;
    const clap_plugin* plugin = nullptr;
    const clap_plugin_params* params = nullptr;
    bool active = false, processing = false;
    std::vector<Parameter*> clapParameters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapPluginInstance)
};
