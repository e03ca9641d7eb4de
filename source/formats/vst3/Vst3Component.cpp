/*
 * Presents one plug-in instance to a VST3 host: its life cycle, buses, state and audio. Gate keeps
 * the threads apart with one atomic word, which holds the phase (uninitialised, inactive or
 * active) and a mark for a running block or a change under way. Calls that change the phase or
 * layout wait for their turn, while process never waits and copies input to output when it is
 * refused. The usual order is initialize, setupProcessing, setActive, then process, with terminate
 * at the end. State goes through the instance's processor and parameter bridge, and connect hands
 * the instance's key to the other side.
 */
#include "Vst3Component.h"

#include "Vst3Instance.h"
#include "Vst3State.h"
#include "processor/MarluneAudioProcessor.h"

#include <cmath>
#include <cstring>
#include <thread>

using namespace Steinberg;

const FUID Vst3InstanceSource::iid (0x51794D61, 0x726C756E, 0x65566974, 0x496E7374);

namespace
{
// 0 stands for any arrangement that is not supported, and setBusArrangements refuses it.
int channelsOf (Vst::SpeakerArrangement arrangement) noexcept
{
    if (arrangement == Vst::SpeakerArr::kMono)
        return 1;
    if (arrangement == Vst::SpeakerArr::kStereo)
        return 2;
    return 0;
}

// Null when there is no bus or it has no channel array. Single channel pointers inside a returned
// bus may still be null, so callers check each one.
Vst::AudioBusBuffers* firstBus (Vst::AudioBusBuffers* buses, int32 count) noexcept
{
    return buses != nullptr && count > 0 && buses[0].channelBuffers32 != nullptr ? buses : nullptr;
}

// Accepts a null bus, so a missing bus and a missing channel look the same to the caller: no
// samples to read or write.
float* channelOf (Vst::AudioBusBuffers* bus, int channel) noexcept
{
    return bus != nullptr && channel < bus->numChannels ? bus->channelBuffers32[channel] : nullptr;
}
} // namespace

//==============================================================================
bool Vst3Component::Gate::enter (Phase& phase) noexcept
{
    // One look and one exchange, never a loop, because the audio thread must not wait. If another
    // thread changes the word in between, the exchange fails and the block counts as refused.
    auto current = state.load (std::memory_order_acquire);
    if ((current & (busy | changing)) != 0 || (current & phaseMask) == uninitialised)
        return false;
    if (! state.compare_exchange_strong (current, current | busy, std::memory_order_acquire))
        return false;
    phase = (Phase) (current & phaseMask);
    return true;
}

void Vst3Component::Gate::leave (Phase phase) noexcept
{
    // A plain store is enough to drop the busy mark: while it is set, neither enter nor acquire
    // alters the word.
    state.store (phase, std::memory_order_release);
}

Vst3Component::Gate::Phase Vst3Component::Gate::acquire() noexcept
{
    // Waits until a running block or another change has finished, then marks the word so that
    // enter refuses new blocks. It is not recursive: a thread that acquires twice waits for itself
    // forever, and every path after it has to call release. The weak exchange may fail without
    // cause, which the loop absorbs.
    for (;;)
    {
        auto current = state.load (std::memory_order_acquire);
        if ((current & (busy | changing)) == 0 && state.compare_exchange_weak (current, current | changing, std::memory_order_acquire))
            return (Phase) (current & phaseMask);
        std::this_thread::yield();
    }
}

void Vst3Component::Gate::release (Phase phase) noexcept
{
    state.store (phase, std::memory_order_release);
}

//==============================================================================
Vst3Component::Vst3Component() = default;

Vst3Component::~Vst3Component()
{
    // Covers a host that deletes the object without terminating it. After a regular terminate this
    // finds nothing left to free.
    terminate();
}

tresult PLUGIN_API Vst3Component::queryInterface (const TUID interfaceId, void** obj)
{
    // IComponent stands first, so FUnknown is answered through it each time and the object keeps a
    // single identity pointer for hosts that compare them.
    return Vst3Query::answer<Vst::IComponent, IPluginBase, Vst::IAudioProcessor, Vst::IProcessContextRequirements, Vst::IConnectionPoint, Vst::IUnitInfo, Vst3InstanceSource> (*this, interfaceId, obj);
}

tresult PLUGIN_API Vst3Component::initialize (FUnknown* context)
{
    const auto phase = gate.acquire();
    // A second initialize without terminate is refused and leaves the phase as it was.
    if (phase != Gate::uninitialised)
    {
        gate.release (phase);
        return kResultFalse;
    }

    // The host's main thread becomes the framework's message thread.
    hostContext = context;
    // The framework has to be up before the instance is created; terminate takes them down in the
    // opposite order.
    framework = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    instance = Vst3Instance::create();
    auto& processor = instance->getProcessor();
    // setup may already hold the host's values, since setupProcessing does not depend on the
    // phase.
    processor.setRateAndBufferSizeDetails (setup.sampleRate, setup.maxSamplesPerBlock);
    channels = processor.getMainBusNumInputChannels();
    programSource = &processor;
    // From here on process may enter, so all it uses must be in place before this line.
    gate.release (Gate::inactive);
    return kResultOk;
}

tresult PLUGIN_API Vst3Component::terminate()
{
    // Waits for the block in progress, so the instance is not deleted while audio runs through it.
    // Later blocks are refused and pass through.
    const auto phase = gate.acquire();
    if (phase == Gate::active)
        instance->getProcessor().releaseResources();

    peer = nullptr;
    programSource = nullptr;
    // The instance goes before the framework it runs on.
    instance.reset();
    framework.reset();
    hostContext = nullptr;
    gate.release (Gate::uninitialised);
    return kResultOk;
}

//==============================================================================
tresult PLUGIN_API Vst3Component::getControllerClassId (TUID classId)
{
    if (classId == nullptr)
        return kInvalidArgument;
    std::memcpy (classId, Vst3Ids::controller, sizeof (TUID));
    return kResultTrue;
}

tresult PLUGIN_API Vst3Component::setIoMode (Vst::IoMode)
{
    return kNotImplemented;
}

int32 PLUGIN_API Vst3Component::getBusCount (Vst::MediaType type, Vst::BusDirection)
{
    // One audio bus in each direction and no event buses, so getBusInfo accepts index 0 only.
    return type == Vst::kAudio ? 1 : 0;
}

tresult PLUGIN_API Vst3Component::getBusInfo (Vst::MediaType type, Vst::BusDirection direction, int32 index, Vst::BusInfo& info)
{
    if (type != Vst::kAudio || index != 0 || (direction != Vst::kInput && direction != Vst::kOutput))
    {
        info = {};
        return kResultFalse;
    }

    info.mediaType = Vst::kAudio;
    info.direction = direction;
    info.channelCount = channels;
    Vst3Text::copy (direction == Vst::kInput ? "Input" : "Output", info.name);
    info.busType = Vst::kMain;
    info.flags = Vst::BusInfo::kDefaultActive;
    return kResultTrue;
}

tresult PLUGIN_API Vst3Component::getRoutingInfo (Vst::RoutingInfo&, Vst::RoutingInfo&)
{
    return kNotImplemented;
}

tresult PLUGIN_API Vst3Component::activateBus (Vst::MediaType type, Vst::BusDirection direction, int32 index, TBool state)
{
    // Only a flag changes here, which render reads at the start of a block. No gate is needed, and
    // the host may switch a bus in any phase.
    if (type != Vst::kAudio || index != 0 || (direction != Vst::kInput && direction != Vst::kOutput))
        return kResultFalse;

    // A host may switch a bus off whatever the plug-in prefers: an input that is off is
    // silence, an output that is off gets silence.
    (direction == Vst::kInput ? inputActive : outputActive) = state != 0;
    return kResultTrue;
}

tresult PLUGIN_API Vst3Component::setActive (TBool state)
{
    Vst::ProcessSetup wanted;
    {
        // Copied under the lock and let go before the gate is acquired, so setupLock is never held
        // while waiting for a block to end.
        const std::lock_guard<std::mutex> lock (setupLock);
        wanted = setup;
    }

    const auto phase = gate.acquire();
    if (phase == Gate::uninitialised)
    {
        gate.release (phase);
        return kResultFalse;
    }

    auto& processor = instance->getProcessor();
    if (state == 0)
    {
        // Resources are released only when leaving the active phase; deactivating twice does
        // nothing more.
        if (phase == Gate::active)
            processor.releaseResources();
        gate.release (Gate::inactive);
        return kResultOk;
    }

    // Made active twice with the same setup, the processor keeps what it holds.
    if (phase == Gate::active && preparedBlockSize == wanted.maxSamplesPerBlock && preparedSampleRate == wanted.sampleRate)
    {
        gate.release (phase);
        return kResultOk;
    }

    // Reached from the inactive phase, or from the active one with a new block size or rate, for
    // example 512 samples prepared and 1024 now wanted. The gate is held throughout, so preparing
    // may take its time while blocks pass through.
    processor.setNonRealtime (wanted.processMode == Vst::kOffline);
    processor.setRateAndBufferSizeDetails (wanted.sampleRate, wanted.maxSamplesPerBlock);
    processor.prepareToPlay (wanted.sampleRate, wanted.maxSamplesPerBlock);
    // Two channels even for a mono layout, because render takes both write pointers. The size is
    // also the longest part render hands to the processor.
    scratch.setSize (2, wanted.maxSamplesPerBlock, false, false, true);
    preparedBlockSize = wanted.maxSamplesPerBlock;
    preparedSampleRate = wanted.sampleRate;
    gate.release (Gate::active);
    return kResultOk;
}

//==============================================================================
tresult PLUGIN_API Vst3Component::getState (IBStream* stream)
{
    if (stream == nullptr)
        return kInvalidArgument;
    // Only looks at the phase and does not hold the gate, so audio plays on while the state is
    // saved. It does not hold terminate back either: the host must not let the two calls overlap.
    if (gate.peek() == Gate::uninitialised)
        return kResultFalse;

    juce::MemoryBlock block;
    instance->getProcessor().getStateInformation (block);
    // The host's bypass is kept by the instance, outside the processor's own state, and so travels
    // in a trailer behind it.
    Vst3State::appendTrailer (block, instance->isHostBypassed());
    return Vst3State::write (*stream, block);
}

tresult PLUGIN_API Vst3Component::setState (IBStream* stream)
{
    if (stream == nullptr)
        return kInvalidArgument;
    if (gate.peek() == Gate::uninitialised)
        return kResultFalse;

    juce::MemoryBlock block;
    // The whole stream is read and split before anything is applied: a failed read, an empty
    // stream or data that cannot be split leaves the current values alone.
    if (! Vst3State::read (*stream, block) || block.isEmpty())
        return kResultFalse;
    const auto parts = Vst3State::split (block.getData(), block.getSize());
    if (! parts.has_value())
        return kResultFalse;

    auto& parameters = instance->getParameters();

    // Host values whose listeners are not yet told would otherwise stand: the value tree takes a
    // loaded value equal to what it last heard as no change.
    if (juce::MessageManager::existsAndIsCurrentThread())
        parameters.tellListenersOfHostValues();

    // With no processor part this step is skipped, and a bypass value is still applied below.
    if (parts->processorSize > 0)
    {
        // The loaded values reach the host through its controller, not as edits to record.
        const ParameterBridge::ScopedNotification notification (parameters);
        if (! instance->getProcessor().restoreState (parts->processor, (int) parts->processorSize))
            return kResultFalse;
    }

    // A state without a bypass value leaves the current bypass as it is.
    if (parts->hostBypassed.has_value())
        instance->setHostBypass (*parts->hostBypassed ? 1.0 : 0.0);
    return kResultOk;
}

//==============================================================================
tresult PLUGIN_API Vst3Component::setBusArrangements (Vst::SpeakerArrangement* inputs, int32 numIns, Vst::SpeakerArrangement* outputs, int32 numOuts)
{
    // One input and one output, both mono or both stereo; anything else leaves the last layout.
    if (numIns != 1 || numOuts != 1 || inputs == nullptr || outputs == nullptr || inputs[0] != outputs[0])
        return kResultFalse;
    const auto wanted = channelsOf (inputs[0]);
    // A first look refuses without waiting when the component is active or uninitialised.
    if (wanted == 0 || gate.peek() != Gate::inactive)
        return kResultFalse;

    const auto phase = gate.acquire();
    // Checked again, because the phase may have changed between the look and the acquire.
    if (phase != Gate::inactive)
    {
        gate.release (phase);
        return kResultFalse;
    }

    const auto set = juce::AudioChannelSet::canonicalChannelSet (wanted);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    const auto taken = instance->getProcessor().setBusesLayout (layout);
    // Updated only when the processor took the layout, so getBusInfo and render go on describing
    // the layout in force.
    if (taken)
        channels = wanted;
    gate.release (phase);
    return taken ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API Vst3Component::getBusArrangement (Vst::BusDirection direction, int32 index, Vst::SpeakerArrangement& arrangement)
{
    if (index != 0 || (direction != Vst::kInput && direction != Vst::kOutput))
        return kResultFalse;
    arrangement = channels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
    return kResultTrue;
}

tresult PLUGIN_API Vst3Component::canProcessSampleSize (int32 symbolicSampleSize)
{
    return symbolicSampleSize == Vst::kSample32 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API Vst3Component::getLatencySamples()
{
    return 0;
}

tresult PLUGIN_API Vst3Component::setupProcessing (Vst::ProcessSetup& newSetup)
{
    // The negated comparison also catches NaN, which compares false with everything; infinity
    // would pass it and needs the second test.
    if (newSetup.symbolicSampleSize != Vst::kSample32 || newSetup.maxSamplesPerBlock <= 0 || ! (newSetup.sampleRate > 0.0)
        || ! std::isfinite (newSetup.sampleRate))
        return kResultFalse;

    const std::lock_guard<std::mutex> lock (setupLock);
    // Only stored: the processor hears of a new size or rate at the next setActive, so a block
    // under way keeps the prepared values.
    setup = newSetup;
    return kResultOk;
}

tresult PLUGIN_API Vst3Component::setProcessing (TBool state)
{
    // A host that stops and starts again hears nothing of what played before.
    if (state == 0 && gate.peek() == Gate::active)
    {
        // The gate keeps blocks out while the processor clears its memory. The phase is tested
        // again, as it may have changed since the look above.
        const auto phase = gate.acquire();
        if (phase == Gate::active)
            instance->getProcessor().reset();
        gate.release (phase);
    }
    return kResultOk;
}

uint32 PLUGIN_API Vst3Component::getTailSamples()
{
    double sampleRate = 0.0;
    {
        const std::lock_guard<std::mutex> lock (setupLock);
        sampleRate = setup.sampleRate;
    }
    // An uninitialised component counts as having no tail. Half a second at 48000 Hz gives 24000
    // samples.
    const auto seconds = gate.peek() != Gate::uninitialised ? instance->getProcessor().getTailLengthSeconds() : 0.0;
    if (seconds <= 0.0 || sampleRate <= 0.0)
        return Vst::kNoTail;
    return (uint32) juce::roundToIntAccurate (seconds * sampleRate);
}

uint32 PLUGIN_API Vst3Component::getProcessContextRequirements()
{
    // What the framework's wrapper asks for, so that hosts fill in the same context.
    using Requirements = Vst::IProcessContextRequirements;
    return Requirements::kNeedSystemTime | Requirements::kNeedContinousTimeSamples | Requirements::kNeedProjectTimeMusic
           | Requirements::kNeedBarPositionMusic | Requirements::kNeedCycleMusic | Requirements::kNeedSamplesToNextClock
           | Requirements::kNeedTempo | Requirements::kNeedTimeSignature | Requirements::kNeedChord | Requirements::kNeedFrameRate
           | Requirements::kNeedTransportState;
}

//==============================================================================
tresult PLUGIN_API Vst3Component::process (Vst::ProcessData& data)
{
    Gate::Phase phase;
    if (! gate.enter (phase))
    {
        // Uninitialised, being changed, or busy with another block: the gate is not held here, so
        // only the host's buffers may be touched.
        passThrough (data);
        return kResultOk;
    }

    // A host that gives no context counts as stopped.
    instance->playing.store (data.processContext != nullptr && (data.processContext->state & Vst::ProcessContext::kPlaying) != 0, std::memory_order_relaxed);
    // Taken before the sample size, the phase and the number of samples are looked at, so a call
    // without audio still delivers its parameter values.
    takeParameterChanges (data.inputParameterChanges);

    if (data.symbolicSampleSize != Vst::kSample32)
    {
        // Every return after a successful enter needs its leave; without it the next acquire would
        // spin forever.
        gate.leave (phase);
        return kResultFalse;
    }

    // While inactive the processor is not prepared and scratch may have no size, so the input is
    // copied instead.
    if (phase == Gate::active)
        render (data);
    else
        passThrough (data);

    gate.leave (phase);
    return kResultOk;
}

void Vst3Component::takeParameterChanges (Vst::IParameterChanges* changes) noexcept
{
    if (changes == nullptr)
        return;

    // Each parameter's last value in the block takes effect at the block's start, as the
    // framework's wrapper hands them over.
    auto& parameters = instance->getParameters();
    const auto count = changes->getParameterCount();
    for (int32 i = 0; i < count; ++i)
    {
        auto* queue = changes->getParameterData (i);
        if (queue == nullptr)
            continue;
        const auto points = queue->getPointCount();
        int32 offset = 0;
        Vst::ParamValue value = 0.0;
        // An empty queue, a failed read or a value that is NaN or infinite leaves the parameter as
        // it was. With three points, only the one at index 2 is asked for.
        if (points <= 0 || queue->getPoint (points - 1, offset, value) != kResultTrue || ! std::isfinite (value))
            continue;

        const auto id = queue->getParameterId();
        // The bypass belongs to the instance and is tested before the list is searched; ids that
        // match nothing are ignored.
        if (id == Vst3Instance::hostBypassId)
            instance->setHostBypass (value);
        else if (auto* parameter = parameters.find (id))
            parameters.setFromHost (*parameter, Vst3Instance::toWholeStep (*parameter->parameter, value));
    }
}

void Vst3Component::render (Vst::ProcessData& data) noexcept
{
    // Called only by process, with the gate entered and the phase active, so scratch, the prepared
    // size and the layout cannot change underneath.
    if (data.numSamples <= 0)
        return;

    // A null input is rendered as silence. A null output still lets the processor run, so its
    // state moves on, and the host's buffers are cleared after the loop.
    auto* in = inputActive.load (std::memory_order_relaxed) ? firstBus (data.inputs, data.numInputs) : nullptr;
    auto* out = outputActive.load (std::memory_order_relaxed) ? firstBus (data.outputs, data.numOutputs) : nullptr;
    const auto used = channels.load (std::memory_order_relaxed);
    auto& processor = instance->getProcessor();
    const auto bypassed = instance->isHostBypassed();
    float* parts[2] = { scratch.getWritePointer (0), scratch.getWritePointer (1) };

    // Through a buffer of our own: input and output may share memory, in any arrangement, and
    // a block longer than prepared goes in parts the processor can take.
    for (int start = 0; start < data.numSamples; start += preparedBlockSize)
    {
        // With 512 prepared and 1200 samples to do, the parts are 512, 512 and 176 long, starting
        // at 0, 512 and 1024.
        const auto length = juce::jmin (preparedBlockSize, data.numSamples - start);
        for (int c = 0; c < used; ++c)
        {
            if (const auto* source = channelOf (in, c))
                juce::FloatVectorOperations::copy (parts[c], source + start, length);
            else
                juce::FloatVectorOperations::clear (parts[c], length);
        }

        // Wraps the scratch pointers without copying, so the processor works in place and its
        // result is read from parts below.
        juce::AudioBuffer<float> block (parts, used, length);
        if (bypassed)
            processor.processBlockBypassed (block, noMidi);
        else
            processor.processBlock (block, noMidi);

        // Output channels beyond the layout get silence: with a mono layout and a stereo bus,
        // channel 0 carries the sound and channel 1 is cleared.
        for (int c = 0; out != nullptr && c < out->numChannels; ++c)
        {
            if (auto* destination = channelOf (out, c); destination == nullptr)
                continue;
            else if (c < used)
                juce::FloatVectorOperations::copy (destination + start, parts[c], length);
            else
                juce::FloatVectorOperations::clear (destination + start, length);
        }
    }

    // Asks for the bus again without regard to outputActive, so a bus that is switched off does
    // not keep old samples.
    if (out == nullptr)
        if (auto* unused = firstBus (data.outputs, data.numOutputs))
            for (int c = 0; c < unused->numChannels; ++c)
                if (auto* destination = unused->channelBuffers32[c])
                    juce::FloatVectorOperations::clear (destination, data.numSamples);

    markSilentOutputs (data);
}

void Vst3Component::passThrough (Vst::ProcessData& data) noexcept
{
    // Uses nothing but the host's data, because it also runs when the gate was refused and the
    // instance may be in the middle of a change or gone.
    auto* out = firstBus (data.outputs, data.numOutputs);
    // Blocks of another sample size are left alone, as their channel pointers do not point to
    // floats.
    if (data.numSamples <= 0 || out == nullptr || data.symbolicSampleSize != Vst::kSample32)
        return;

    auto* in = firstBus (data.inputs, data.numInputs);
    for (int c = 0; c < out->numChannels; ++c)
    {
        auto* destination = out->channelBuffers32[c];
        const auto* source = channelOf (in, c);
        // Processing in place leaves nothing to copy.
        if (destination == nullptr || destination == source)
            continue;
        // memmove, because the two buffers may overlap in part.
        if (source != nullptr)
            std::memmove (destination, source, sizeof (float) * (size_t) data.numSamples);
        else
            juce::FloatVectorOperations::clear (destination, data.numSamples);
    }
    markSilentOutputs (data);
}

void Vst3Component::markSilentOutputs (Vst::ProcessData& data) noexcept
{
    auto* out = firstBus (data.outputs, data.numOutputs);
    if (out == nullptr)
        return;

    uint64 silent = 0;
    // The flags have 64 bits, one for each channel, so later channels cannot be reported.
    for (int c = 0; c < juce::jmin (out->numChannels, 64); ++c)
    {
        const auto* samples = out->channelBuffers32[c];
        if (samples == nullptr)
            continue;
        auto quiet = true;
        // Stops at the first sample that is not zero, so a channel with sound usually costs
        // little.
        for (int i = 0; i < data.numSamples && quiet; ++i)
            quiet = samples[i] == 0.0f;
        // The shifted one has to be 64 bits wide, or channels from 32 up would have no valid bit.
        // Channel 0 silent alone gives 1; both channels of a stereo bus give 3.
        if (quiet)
            silent |= uint64 { 1 } << c;
    }
    out->silenceFlags = silent;
}

//==============================================================================
tresult PLUGIN_API Vst3Component::connect (Vst::IConnectionPoint* other)
{
    if (other == nullptr)
        return kInvalidArgument;
    // One peer at a time: another is refused until disconnect or terminate lets go of the first.
    if (peer)
        return kResultFalse;

    peer = other;
    // The connection stands even when the key could not be sent.
    sendInstanceKey (*other);
    return kResultOk;
}

tresult PLUGIN_API Vst3Component::disconnect (Vst::IConnectionPoint* other)
{
    if (! peer || other != peer.get())
        return kResultFalse;
    peer = nullptr;
    return kResultOk;
}

tresult PLUGIN_API Vst3Component::notify (Vst::IMessage* message)
{
    // Messages are accepted without being read; the key only travels outwards.
    return message != nullptr ? kResultOk : kInvalidArgument;
}

juce::int64 PLUGIN_API Vst3Component::getInstanceKey()
{
    // 0 means there is no instance, before initialize or after terminate.
    return instance != nullptr ? instance->getKey() : 0;
}

void Vst3Component::sendInstanceKey (Vst::IConnectionPoint& other)
{
    // Messages are made by the host, through the context it gave to initialize. Without that
    // interface nothing is sent.
    auto host = FUnknownPtr<Vst::IHostApplication> (hostContext.get());
    if (! host || instance == nullptr)
        return;

    void* created = nullptr;
    TUID messageIid;
    // createInstance takes ids it could write to, so it gets a copy and not the constant.
    std::memcpy (messageIid, Vst::IMessage::iid.toTUID(), sizeof (TUID));
    if (host->createInstance (messageIid, messageIid, &created) != kResultOk || created == nullptr)
        return;

    // Takes over the reference that createInstance returned without adding one, so the message is
    // released on every way out.
    const auto message = owned (static_cast<Vst::IMessage*> (created));
    message->setMessageID (instanceMessageId);
    // The peer is notified only once the key is in the message, so it never receives one without
    // it.
    if (auto* attributes = message->getAttributes())
        if (attributes->setInt (instanceKeyAttribute, instance->getKey()) == kResultOk)
            other.notify (message.get());
}
