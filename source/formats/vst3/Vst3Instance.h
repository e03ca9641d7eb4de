#pragma once

#include "ParameterBridge.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

class MarluneAudioProcessor;

/** One plug-in instance's processing side: the processor, its parameters as hosts see them and
    the host's bypass switch. Its component owns it; the controller connected to that component
    reaches it in the same process, either directly or by the number a message carries.
*/
class Vst3Instance : private juce::AsyncUpdater
{
public:
    /** The id the framework's wrapper gives the bypass switch it adds for hosts. */
    static constexpr juce::uint32 hostBypassId = 0x62797073; // 'byps'

    /** Main thread: the framework must be set up. */
    static std::shared_ptr<Vst3Instance> create();
    ~Vst3Instance() override;

    /** The instance a number names, if it is still alive. */
    static std::shared_ptr<Vst3Instance> find (juce::int64 key);
    juce::int64 getKey() const noexcept { return key; }

    MarluneAudioProcessor& getProcessor() noexcept { return *processor; }
    ParameterBridge& getParameters() noexcept { return *parameters; }
    juce::AudioParameterBool& getHostBypass() noexcept { return hostBypass; }

    /** The whole step a host's normalised value stands for, as VST3 counts steps (a switch is on
        from 0.5); other parameters' values as they are. Allocates nothing. */
    static double toWholeStep (const juce::AudioProcessorParameter&, double value) noexcept;

    /** A host value of the bypass switch; audio thread, allocates nothing. */
    void setHostBypass (double value) noexcept;
    bool isHostBypassed() const noexcept { return hostBypass.get(); }

    /** Whether the host's transport plays, as the last process call said. */
    std::atomic<bool> playing { false };

    /** Who takes the editor's gestures and values to the host; main thread. */
    struct EditorListener
    {
        virtual ~EditorListener() = default;
        /** Main thread: the parameters hold editor events for the host. */
        virtual void editorEventsWaiting() = 0;
    };
    void setEditorListener (EditorListener*);

private:
    Vst3Instance();
    void editorEventArrived();
    void handleAsyncUpdate() override;

    std::unique_ptr<MarluneAudioProcessor> processor;
    std::unique_ptr<ParameterBridge> parameters;
    juce::AudioParameterBool hostBypass { "byps", "Bypass", false };
    EditorListener* editorListener = nullptr;
    juce::int64 key = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vst3Instance)
};
