#pragma once

#include "Vst3Api.h"
#include "Vst3UnitInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <mutex>

class Vst3Instance;

/** What our controller asks the component it is connected to, where the host lets it: the
    number of the component's instance. Private to the module. */
class Vst3InstanceSource : public Steinberg::FUnknown
{
public:
    virtual juce::int64 PLUGIN_API getInstanceKey() = 0;
    static const Steinberg::FUID iid;
};

/** The audio side of one plug-in instance as the host sees it: buses, processing, state.

    process() takes no lock, allocates nothing and waits for nothing: an atomic state says
    whether the processor is ready, and a call that finds it inactive, or being changed on
    another thread, passes the input through. The calls that change it (setActive,
    setBusArrangements, setProcessing, terminate) wait on their own thread for a running block
    to end. Blocks longer than setupProcessing allowed are processed in parts.
*/
class Vst3Component : public Steinberg::Vst::IComponent
    , public Steinberg::Vst::IAudioProcessor
    , public Steinberg::Vst::IProcessContextRequirements
    , public Steinberg::Vst::IConnectionPoint
    , public Vst3UnitInfo
    , public Vst3InstanceSource
{
public:
    Vst3Component();
    virtual ~Vst3Component();

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return refCount.add(); }
    Steinberg::uint32 PLUGIN_API release() override { return refCount.release (this); }

    // IPluginBase
    Steinberg::tresult PLUGIN_API initialize (Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;

    // IComponent
    Steinberg::tresult PLUGIN_API getControllerClassId (Steinberg::TUID classId) override;
    Steinberg::tresult PLUGIN_API setIoMode (Steinberg::Vst::IoMode) override;
    Steinberg::int32 PLUGIN_API getBusCount (Steinberg::Vst::MediaType, Steinberg::Vst::BusDirection) override;
    Steinberg::tresult PLUGIN_API getBusInfo (Steinberg::Vst::MediaType, Steinberg::Vst::BusDirection, Steinberg::int32 index, Steinberg::Vst::BusInfo&) override;
    Steinberg::tresult PLUGIN_API getRoutingInfo (Steinberg::Vst::RoutingInfo&, Steinberg::Vst::RoutingInfo&) override;
    Steinberg::tresult PLUGIN_API activateBus (Steinberg::Vst::MediaType, Steinberg::Vst::BusDirection, Steinberg::int32 index, Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setActive (Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setState (Steinberg::IBStream*) override;
    Steinberg::tresult PLUGIN_API getState (Steinberg::IBStream*) override;

    // IAudioProcessor
    Steinberg::tresult PLUGIN_API setBusArrangements (Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns, Steinberg::Vst::SpeakerArrangement* outputs, Steinberg::int32 numOuts) override;
    Steinberg::tresult PLUGIN_API getBusArrangement (Steinberg::Vst::BusDirection, Steinberg::int32 index, Steinberg::Vst::SpeakerArrangement&) override;
    Steinberg::tresult PLUGIN_API canProcessSampleSize (Steinberg::int32 symbolicSampleSize) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override;
    Steinberg::tresult PLUGIN_API setupProcessing (Steinberg::Vst::ProcessSetup&) override;
    Steinberg::tresult PLUGIN_API setProcessing (Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API process (Steinberg::Vst::ProcessData&) override;
    Steinberg::uint32 PLUGIN_API getTailSamples() override;

    // IProcessContextRequirements
    Steinberg::uint32 PLUGIN_API getProcessContextRequirements() override;

    // IConnectionPoint
    Steinberg::tresult PLUGIN_API connect (Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API disconnect (Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API notify (Steinberg::Vst::IMessage*) override;

    // Vst3InstanceSource
    juce::int64 PLUGIN_API getInstanceKey() override;

    /** The message that tells a controller the instance's number, for hosts whose connection
        points stand between the two. */
    static constexpr const char* instanceMessageId = "QyxMarluneInstance";
    static constexpr const char* instanceKeyAttribute = "key";

private:
    /** Who may use the processor: the audio thread for one block (busy), or one other thread
        while it changes it (changing). */
    class Gate
    {
    public:
        enum Phase : juce::uint32
        {
            uninitialised = 0,
            inactive = 1,
            active = 2
        };

        /** Audio thread: the phase it may process in, or false when another thread holds it. */
        bool enter (Phase&) noexcept;
        void leave (Phase) noexcept;

        /** Other threads: waits for a running block, then holds the gate until release. */
        Phase acquire() noexcept;
        void release (Phase) noexcept;
        Phase peek() const noexcept { return (Phase) (state.load() & phaseMask); }

    private:
        static constexpr juce::uint32 phaseMask = 3, busy = 4, changing = 8;
        std::atomic<juce::uint32> state { uninitialised };
    };

    void takeParameterChanges (Steinberg::Vst::IParameterChanges*) noexcept;
    void render (Steinberg::Vst::ProcessData&) noexcept;
    static void passThrough (Steinberg::Vst::ProcessData&) noexcept;
    static void markSilentOutputs (Steinberg::Vst::ProcessData&) noexcept;
    void sendInstanceKey (Steinberg::Vst::IConnectionPoint&);

    Vst3RefCount refCount;
    Gate gate;
    Steinberg::IPtr<Steinberg::FUnknown> hostContext;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> peer;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> framework;
    std::shared_ptr<Vst3Instance> instance;

    // What setupProcessing asked for, taken when the processor is next made active.
    std::mutex setupLock;
    Steinberg::Vst::ProcessSetup setup { Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 1024, 44100.0 };

    // The processing as setActive prepared it; changed only while the gate is held.
    juce::AudioBuffer<float> scratch;
    int preparedBlockSize = 0;
    double preparedSampleRate = 0.0;
    std::atomic<int> channels { 2 }; // of both buses: 1 or 2
    std::atomic<bool> inputActive { true }, outputActive { true };
    juce::MidiBuffer noMidi;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vst3Component)
};
