/*
 * Puts a JUCE processor behind CLAP's C interface. The host holds a clap_plugin table whose
 * plugin_data leads back to the object, and asks getExtension for further static tables whose
 * lambdas call the private methods. init has to come first, as it creates the processor, the
 * parameter bridge and the message loop that the other calls use. Parameter values come from the
 * host through takeHostEvents and leave the editor through sendEditorEvents, both in process and
 * in the params flush. The active flag, set by activate and cleared by deactivate, bars layout
 * changes while the processor is prepared.
 */
#include "ClapPlugin.h"

#include "ClapEditorHost.h"
#include "ClapMessageLoop.h"
#include "processor/MarluneAudioProcessor.h"
#include "processor/ParameterIDs.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// CLAP reads this list up to the null entry, so new features go before it.
const char* features[] = { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_STEREO, nullptr };

// Saved states are a few hundred bytes; anything near this is no state of ours.
constexpr size_t largestState = 1 << 20;

// Goes by the parameter's id, not its name or position. A parameter that carries no id counts as
// an ordinary one.
bool isBypass (const juce::AudioProcessorParameter& parameter)
{
    const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter);
    return withId != nullptr && withId->paramID == ParameterIDs::bypass.getParamID();
}

const char* portTypeOf (int channels) noexcept
{
    return channels == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
}

// The channel set a request names: mono or stereo by name, anything else by its count alone.
juce::AudioChannelSet channelSetOf (uint32_t channels, const char* type)
{
    // A named type must agree with its count: "mono" with 2 channels gives an empty set, which
    // applyRequests takes as a refusal.
    if (type != nullptr && std::strcmp (type, CLAP_PORT_MONO) == 0)
        return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet();
    if (type != nullptr && std::strcmp (type, CLAP_PORT_STEREO) == 0)
        return channels == 2 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet();
    // Capping the count at 64 before the cast keeps a huge unsigned number from turning negative.
    // A count of 0 gives an empty set, refused like a mismatch.
    return juce::AudioChannelSet::discreteChannels ((int) juce::jmin (channels, 64u));
}

// Whether a typed text says anything: a number first ("5.5", "-2", "7 dB"), or for a switch one
// of its words. The parameters read any text, "abc" as their lowest value, but a host that is
// told so keeps what the user had.
bool saysSomething (const juce::AudioProcessorParameter& parameter, const juce::String& typed)
{
    // A switch whose text is none of the words still goes on to the number test, so "1" is
    // accepted for it as well.
    const auto text = typed.trim();
    if (parameter.isBoolean())
        for (const auto* word : { "on", "off", "yes", "no", "true", "false" })
            if (text.equalsIgnoreCase (word))
                return true;

    // After one optional sign there must be a digit, or a point followed by a digit: "-.5" passes,
    // while "-" and "dB 7" do not. The character after the point is read only when the point is
    // there, so the test stays within the string's terminator.
    auto p = text.getCharPointer();
    if (*p == '+' || *p == '-')
        ++p;
    const auto digitAt = [] (juce::String::CharPointerType c)
    { return *c >= '0' && *c <= '9'; };
    return (digitAt (p) || (*p == '.' && digitAt (p + 1))) && std::isfinite (text.getDoubleValue());
}

// Events for one note, key, channel or port: the parameters take none (their flags say so).
bool isForEverything (const clap_event_param_value& event) noexcept
{
    // CLAP uses -1 as the wildcard in each of these four fields, so an event with one of them set
    // is meant for part of the sound and is skipped by takeHostEvents.
    return event.note_id == -1 && event.port_index == -1 && event.channel == -1 && event.key == -1;
}

// A stepped parameter holds whole steps, whatever a host sends: converted as the CLAP header
// says, by truncation.
double wholeIfStepped (const juce::AudioProcessorParameter& parameter, double value) noexcept
{
    if (! parameter.isDiscrete())
        return value;
    // With 5 steps last is 4, so 0.6 becomes floor(2.4) / 4 = 0.5. With 2 steps last is 1, so 0.9
    // still means off and only 1.0 means on. The lower bound of 1 keeps the division from being by
    // zero.
    const auto last = (double) juce::jmax (1, parameter.getNumSteps() - 1);
    return std::floor (juce::jlimit (0.0, 1.0, value) * last) / last;
}

bool isSilent (const float* samples, uint32_t frames) noexcept
{
    // The comparison is exact: negative zero counts as silence, but the faintest non-zero sample
    // or a NaN does not. The scan ends at the first sounding sample, so it is long only for silent
    // channels.
    for (uint32_t i = 0; i < frames; ++i)
        if (samples[i] != 0.0f)
            return false;
    return true;
}
} // namespace

//==============================================================================
const clap_plugin_descriptor ClapPlugin::descriptor {
    CLAP_VERSION_INIT,
    MARLUNE_CLAP_ID,
    JucePlugin_Name,
    JucePlugin_Manufacturer,
    "",
    "",
    "",
    JucePlugin_VersionString,
    MARLUNE_CLAP_DESCRIPTION,
    features
};

// Only fills in the function table. CLAP forbids calls to the host while a plug-in is being
// created, so extension lookups wait for init.
ClapPlugin::ClapPlugin (const clap_host& hostIn, const clap_plugin_descriptor& descriptorIn)
    : host (hostIn)
{
    plugin.desc = &descriptorIn;
    // This pointer is what from() reads back in each callback, so it has to be set before the host
    // sees the table.
    plugin.plugin_data = this;
    plugin.init = [] (const clap_plugin* p)
    { return from (p).init(); };
    // The table the host holds is a member of this object, so both end here. The object therefore
    // has to be created with new, and the host may not touch the pointer afterwards.
    plugin.destroy = [] (const clap_plugin* p)
    { delete &from (p); };
    plugin.activate = [] (const clap_plugin* p, double rate, uint32_t minFrames, uint32_t maxFrames)
    { return from (p).activate (rate, minFrames, maxFrames); };
    plugin.deactivate = [] (const clap_plugin* p)
    { from (p).deactivate(); };
    // Starting and stopping need no work of their own, because preparation and release happen in
    // activate and deactivate.
    plugin.start_processing = [] (const clap_plugin*)
    { return true; };
    plugin.stop_processing = [] (const clap_plugin*) {};
    plugin.reset = [] (const clap_plugin* p)
    { from (p).reset(); };
    plugin.process = [] (const clap_plugin* p, const clap_process* data)
    { return data != nullptr ? from (p).process (*data) : CLAP_PROCESS_ERROR; };
    plugin.get_extension = [] (const clap_plugin* p, const char* id)
    { return id != nullptr ? from (p).getExtension (id) : nullptr; };
    plugin.on_main_thread = [] (const clap_plugin* p)
    {
        // The host's answer to the request_callback that the bridge's first callback makes. The
        // bridge exists only from init on, hence the null test.
        if (auto& self = from (p); self.parameters != nullptr)
            self.parameters->tellListenersOfHostValues();
    };
}

// The order matters. The editor and the bridge both work on the processor and go before it, and a
// plug-in destroyed while still active has its resources released first. The JUCE initialiser goes
// last, since everything above it is built on JUCE.
ClapPlugin::~ClapPlugin()
{
    editor.reset();
    parameters.reset();
    if (processor != nullptr && active)
        processor->releaseResources();
    processor.reset();
    messageLoop.reset();
    framework.reset();
}

ClapPlugin& ClapPlugin::from (const clap_plugin* p) noexcept
{
    return *static_cast<ClapPlugin*> (p->plugin_data);
}

bool ClapPlugin::init()
{
    // An existing processor means init has already run; a second call is refused and leaves
    // everything as it is.
    if (processor != nullptr)
        return false;

    // Must precede the processor, the bridge and the message loop, which need JUCE to be
    // initialised.
    framework = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    hostParams = static_cast<const clap_host_params*> (host.get_extension (&host, CLAP_EXT_PARAMS));
    hostLog = static_cast<const clap_host_log*> (host.get_extension (&host, CLAP_EXT_LOG));

    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
    processor = std::make_unique<MarluneAudioProcessor>();
    // Provisional values until activate brings the real ones. The tail, for one, is computed from
    // the sample rate.
    processor->setRateAndBufferSizeDetails (44100.0, 512);
    processor->setProcessingPrecision (juce::AudioProcessor::singlePrecision);
    processor->setNonRealtime (false);

    // The first callback asks for a turn on the main thread, which arrives as on_main_thread. The
    // second asks the host to exchange parameter events, which arrives as a params flush or with
    // the next process call.
    parameters = std::make_unique<ParameterBridge> (
        *processor,
        [this]
        { host.request_callback (&host); },
        [this]
        { requestFlush(); });
    // One slot for each parameter, allocated here so that takeHostEvents, which runs on the audio
    // thread, only overwrites elements and never has to grow the vector.
    pendingValues.assign ((size_t) parameters->size(), 0.0);

    messageLoop = std::make_unique<ClapMessageLoop> (host);
    return true;
}

//==============================================================================
bool ClapPlugin::activate (double sampleRate, uint32_t, uint32_t maxFrames)
{
    // Written as a negated comparison so that a NaN rate is refused along with zero and negative
    // ones. JUCE takes the block size as an int, hence the upper limit.
    if (! (sampleRate > 0.0) || maxFrames == 0 || maxFrames > (uint32_t) std::numeric_limits<int>::max())
        return false;

    processor->setRateAndBufferSizeDetails (sampleRate, (int) maxFrames);
    processor->prepareToPlay (sampleRate, (int) maxFrames);
    // Set only after prepareToPlay, as reset, deactivate and the destructor take it to mean that
    // there is a prepared processor to act on.
    active = true;
    return true;
}

void ClapPlugin::deactivate()
{
    // Keeps releaseResources paired with prepareToPlay: a deactivate without a preceding activate
    // does nothing.
    if (active)
        processor->releaseResources();
    active = false;
}

void ClapPlugin::reset() noexcept
{
    if (active)
        processor->reset();
}

// Takes the host's parameter values, brings the input into the output buffers, processes there,
// marks silent channels and finally reports the editor's changes. Only the first input and the
// first output port are used.
clap_process_status ClapPlugin::process (const clap_process& data) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    // Done before the buffers are looked at, so that a call with no frames or no outputs still
    // delivers its parameter changes.
    takeHostEvents (data.in_events);

    const auto frames = (int) juce::jmin (data.frames_count, (uint32_t) std::numeric_limits<int>::max());
    if (frames > 0 && data.audio_outputs_count > 0 && data.audio_outputs != nullptr)
    {
        auto& out = data.audio_outputs[0];
        // The processor runs in single precision, so a host that supplies no 32-bit buffers gets
        // an error. The editor's events have not been taken at this point and stay queued.
        if (out.data32 == nullptr)
            return CLAP_PROCESS_ERROR;

        const auto channels = juce::jmin ((int) out.channel_count, getChannels());
        const clap_audio_buffer* in = data.audio_inputs_count > 0 ? data.audio_inputs : nullptr;

        // The processor works in place: a host that hands separate buffers gets the input copied.
        for (int c = 0; c < channels; ++c)
        {
            // Null when the host supplies no such input, for example the second channel of a mono
            // input feeding a stereo output. That channel is then cleared, since the output buffer
            // may hold old data. Equal pointers mean the host already works in place, and nothing
            // is copied.
            const auto* source = in != nullptr && in->data32 != nullptr && (uint32_t) c < in->channel_count ? in->data32[c] : nullptr;
            if (source == nullptr)
                juce::FloatVectorOperations::clear (out.data32[c], frames);
            else if (source != out.data32[c])
                juce::FloatVectorOperations::copy (out.data32[c], source, frames);
        }

        // The buffer only refers to the host's memory, so what processBlock writes is already the
        // output.
        juce::AudioBuffer<float> buffer (out.data32, channels, frames);
        processor->processBlock (buffer, noMidi);

        // Output channels beyond the processor's own count were not touched above and would
        // otherwise carry whatever the host left in them.
        for (uint32_t c = (uint32_t) channels; c < out.channel_count; ++c)
            juce::FloatVectorOperations::clear (out.data32[c], frames);

        // Channels of exact silence are marked, so that a host may skip them.
        uint64_t silentChannels = 0;
        // The mask has 64 bits, one for each channel, so channels past the 64th go unmarked.
        for (uint32_t c = 0; c < juce::jmin (out.channel_count, 64u); ++c)
            if (isSilent (out.data32[c], (uint32_t) frames))
                silentChannels |= uint64_t { 1 } << c;
        out.constant_mask = silentChannels;

        // For 2 channels the full mask is (1 << 2) - 1 = 3, reached when both bits are set. 64
        // channels are handled apart because shifting a 64-bit value by 64 is undefined. With more
        // than 64 channels the block never counts as silent.
        const auto allSilent = out.channel_count <= 64 && silentChannels == (out.channel_count == 64 ? ~uint64_t { 0 } : (uint64_t { 1 } << out.channel_count) - 1);
        sendEditorEvents (data.out_events);
        // restIfSilent is asked only after a block of exact silence, and both must agree.
        // CLAP_PROCESS_SLEEP lets the host stop calling process until an event or new input
        // arrives, so sleeping too early would cut off sound still to come.
        return allSilent && processor->restIfSilent() ? CLAP_PROCESS_SLEEP : CLAP_PROCESS_CONTINUE;
    }

    sendEditorEvents (data.out_events);
    return CLAP_PROCESS_CONTINUE;
}

//==============================================================================
void ClapPlugin::takeHostEvents (const clap_input_events* events) noexcept
{
    // Called by process and by the params flush. Values are first gathered for the whole list and
    // then applied, so each parameter is set at most once in a call.
    if (events == nullptr || events->size == nullptr || events->get == nullptr)
        return;

    // NaN stands for "no value in this list". A host cannot send it by accident, because only
    // finite values are stored below.
    std::fill (pendingValues.begin(), pendingValues.end(), std::numeric_limits<double>::quiet_NaN());

    // Of a block's values the last one of each parameter takes effect at the block's start, as
    // in the framework's VST3 wrapper: both formats sound the same, the processor's ramps smooth.
    const auto count = events->size (events);
    for (uint32_t i = 0; i < count; ++i)
    {
        const auto* header = events->get (events, i);
        // The size test has to pass before the cast: a shorter event would be read past its end.
        // Other event spaces are skipped because their type numbers have meanings of their own.
        if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID || header->type != CLAP_EVENT_PARAM_VALUE
            || header->size < sizeof (clap_event_param_value))
            continue;

        const auto& event = *reinterpret_cast<const clap_event_param_value*> (header);
        // Events sent as 0.2 and then 0.7 leave 0.7 in the slot. An id that belongs to no
        // parameter matches nothing and is ignored.
        for (int index = 0; index < parameters->size(); ++index)
            if ((*parameters)[index].id == event.param_id && std::isfinite (event.value) && isForEverything (event))
                pendingValues[(size_t) index] = event.value;
    }

    // Slots still NaN are passed over, so parameters the host did not mention keep their values.
    for (int index = 0; index < parameters->size(); ++index)
        if (! std::isnan (pendingValues[(size_t) index]))
            parameters->setFromHost ((*parameters)[index], wholeIfStepped (*(*parameters)[index].parameter, pendingValues[(size_t) index]));
}

void ClapPlugin::sendEditorEvents (const clap_output_events* out) noexcept
{
    // Without a list to push to, the events are not taken from the queue and remain for a later
    // call.
    if (out == nullptr || out->try_push == nullptr)
        return;

    parameters->takeEditorEvents (
        [&] (const EditorEventQueue::Event& editorEvent)
        {
            const auto id = (*parameters)[editorEvent.index].id;
            if (editorEvent.type == EditorEventQueue::Type::value)
            {
                // Starts zeroed, so the cookie is null. The event carries time 0, the start of the
                // block, and the four -1 wildcards make it apply to the parameter as a whole.
                clap_event_param_value event {};
                event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
                event.param_id = id;
                event.note_id = -1;
                event.port_index = -1;
                event.channel = -1;
                event.key = -1;
                event.value = (double) editorEvent.value;
                out->try_push (out, &event.header);
            }
            else
            {
                clap_event_param_gesture event {};
                // Begin and end enclose the values of one drag, so that the host can treat them as
                // a single edit. The header stores the type in 16 bits, hence the cast below.
                const auto type = editorEvent.type == EditorEventQueue::Type::gestureBegin ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END;
                event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, (uint16_t) type, 0 };
                event.param_id = id;
                out->try_push (out, &event.header);
            }
        });
}

void ClapPlugin::requestFlush() const
{
    // The flush extension is optional. Without it the editor's events wait for the next process
    // call.
    if (hostParams != nullptr && hostParams->request_flush != nullptr)
        hostParams->request_flush (&host);
}

// Writes value only on success. For "abc" saysSomething fails, the host is told so, and its number
// stays as it was.
bool ClapPlugin::valueForText (const Parameter& entry, const char* display, double& value) const
{
    const auto text = juce::String::fromUTF8 (display).trim();
    if (! saysSomething (*entry.parameter, text))
        return false;
    const auto fromText = (double) entry.parameter->getValueForText (text);
    if (! std::isfinite (fromText))
        return false;
    // The parameter's own conversion may overshoot, so the result is held to the 0 to 1 range that
    // the params table announces.
    value = juce::jlimit (0.0, 1.0, fromText);
    return true;
}

//==============================================================================
int ClapPlugin::getChannels() const noexcept
{
    // The main input's count speaks for both directions: the port info reports it for input and
    // output, and process uses it as the limit for the output.
    return processor->getMainBusNumInputChannels();
}

bool ClapPlugin::applyLayout (int channels)
{
    // The processor was prepared for its present layout, so the host has to deactivate before
    // choosing another.
    if (active)
        return false;
    // 1 gives mono and 2 gives stereo. Input and output get the same set.
    const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    return processor->checkBusesLayoutSupported (layout) && processor->setBusesLayout (layout);
}

bool ClapPlugin::applyRequests (const clap_audio_port_configuration_request* requests, uint32_t count, bool apply)
{
    // An empty request list is valid even with a null pointer; it leaves the current layout to be
    // checked as it stands.
    if (active || (requests == nullptr && count > 0))
        return false;

    // Works on a copy of the current layout. Ports without a request keep their channels, and a
    // refusal part of the way through leaves the processor unchanged. A stereo plug-in asked only
    // for a mono input is thus checked as mono in, stereo out.
    auto layout = processor->getBusesLayout();
    for (uint32_t i = 0; i < count; ++i)
    {
        const auto& request = requests[i];
        auto& buses = request.is_input ? layout.inputBuses : layout.outputBuses;
        if (! juce::isPositiveAndBelow ((int) request.port_index, buses.size()))
            return false;
        const auto set = channelSetOf (request.channel_count, request.port_type);
        if (set.isDisabled())
            return false;
        buses.getReference ((int) request.port_index) = set;
    }

    if (! processor->checkBusesLayoutSupported (layout))
        return false;
    // With apply false the answer is given without changing anything, which is what
    // can_apply_configuration needs.
    return ! apply || processor->setBusesLayout (layout);
}

//==============================================================================
bool ClapPlugin::saveState (const clap_ostream& stream) const
{
    juce::MemoryBlock block;
    processor->getStateInformation (block);

    const auto* bytes = static_cast<const char*> (block.getData());
    // A stream may accept fewer bytes than offered: if 300 bytes are offered and 100 taken, the
    // next call offers the remaining 200. A result of 0 counts as failure, as retrying it could
    // loop for ever.
    for (size_t written = 0; written < block.getSize();)
    {
        const auto result = stream.write (&stream, bytes + written, block.getSize() - written);
        if (result <= 0)
            return false;
        written += (size_t) result;
    }
    return true;
}

bool ClapPlugin::loadState (const clap_istream& stream)
{
    juce::MemoryBlock block;
    char chunk[4096];
    for (;;)
    {
        // Negative means an error, 0 the end of the stream and anything else the number of bytes
        // read, which may be less than the chunk.
        const auto result = stream.read (&stream, chunk, sizeof (chunk));
        if (result < 0)
            return false;
        if (result == 0)
            break;
        block.append (chunk, (size_t) result);
        // Tested after each chunk, so an endless stream is given up as soon as the limit is
        // passed, at most 4096 bytes beyond it. The limit also keeps the size within an int for
        // restoreState.
        if (block.getSize() > largestState)
        {
            log (CLAP_LOG_WARNING, "refused a state of more than " + juce::String (largestState) + " bytes");
            return false;
        }
    }

    // Host values whose listeners are not yet told would otherwise stand: the value tree takes
    // a loaded value equal to what it last heard as no change.
    parameters->tellListenersOfHostValues();

    // The loaded values reach the host through the rescan below, not as edits to record.
    const ParameterBridge::ScopedNotification notification (*parameters);
    // On failure the host is not asked to rescan, and it learns of the refusal from the return
    // value.
    if (! processor->restoreState (block.getData(), (int) block.getSize()))
        return false;

    // Makes the host read all values again, as it does not know which of them the state has
    // changed.
    if (hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (&host, CLAP_PARAM_RESCAN_VALUES);
    return true;
}

bool ClapPlugin::createEditor (const char* api, bool isFloating)
{
    // One editor at a time: the host must destroy the current one before it can create another.
    if (! ClapEditorHost::isApiSupported (api, isFloating) || editor != nullptr)
        return false;

    if (! messageLoop->isDriven())
    {
        log (CLAP_LOG_ERROR, "no editor: the host offers neither file descriptor nor timer support, so it would never update");
        return false;
    }

    auto* created = processor->createEditorIfNeeded();
    if (created == nullptr)
        return false;
    editor = std::make_unique<ClapEditorHost> (created, host);
    return true;
}

void ClapPlugin::log (clap_log_severity severity, const juce::String& message) const
{
    // Logging is optional in CLAP, so without the extension messages are dropped and the caller
    // goes on as usual.
    if (hostLog != nullptr && hostLog->log != nullptr)
        hostLog->log (&host, severity, message.toRawUTF8());
}

//==============================================================================
const void* ClapPlugin::getExtension (const char* id) const noexcept
{
    // Stable and draft ids lead to the same table where the interface is the same. The tables are
    // static, so the pointers handed out stay valid. An unknown id gives null, CLAP's sign for
    // "not supported".
    const std::pair<const char*, const void*> extensions[] = {
        { CLAP_EXT_AUDIO_PORTS, &audioPorts },
        { CLAP_EXT_AUDIO_PORTS_CONFIG, &audioPortsConfig },
        { CLAP_EXT_CONFIGURABLE_AUDIO_PORTS, &configurableAudioPorts },
        { CLAP_EXT_CONFIGURABLE_AUDIO_PORTS_COMPAT, &configurableAudioPorts },
        { CLAP_EXT_PARAMS, &params },
        { CLAP_EXT_REMOTE_CONTROLS, &remoteControls },
        { CLAP_EXT_REMOTE_CONTROLS_COMPAT, &remoteControls },
        { CLAP_EXT_STATE, &state },
        { CLAP_EXT_LATENCY, &latency },
        { CLAP_EXT_TAIL, &tail },
        { CLAP_EXT_GUI, &gui },
#if JUCE_LINUX || JUCE_BSD
        { CLAP_EXT_TIMER_SUPPORT, &timerSupport },
        { CLAP_EXT_POSIX_FD_SUPPORT, &fdSupport },
#endif
    };
    for (const auto& [name, extension] : extensions)
        if (std::strcmp (name, id) == 0)
            return extension;
    return nullptr;
}

// One main port in each direction; a change of layout alters its channel count, not the number of
// ports.
const clap_plugin_audio_ports ClapPlugin::audioPorts {
    [] (const clap_plugin*, bool) -> uint32_t
    { return 1; },
    [] (const clap_plugin* p, uint32_t index, bool isInput, clap_audio_port_info* info)
    {
        if (index != 0 || info == nullptr)
            return false;
        const auto channels = from (p).getChannels();
        *info = {};
        info->id = 0;
        juce::String (isInput ? "Input" : "Output").copyToUTF8 (info->name, sizeof (info->name));
        info->flags = CLAP_AUDIO_PORT_IS_MAIN;
        info->channel_count = (uint32_t) channels;
        info->port_type = portTypeOf (channels);
        // Names port 0 of the other direction as partner, so the host may pass one buffer for
        // both. process notices the equal pointers and skips the copy.
        info->in_place_pair = 0;
        return true;
    }
};

const clap_plugin_audio_ports_config ClapPlugin::audioPortsConfig {
    [] (const clap_plugin*) -> uint32_t
    { return 2; },
    [] (const clap_plugin*, uint32_t index, clap_audio_ports_config* config)
    {
        if (index > 1 || config == nullptr)
            return false;
        const auto channels = index == 0 ? 2u : 1u;
        *config = {};
        // Index and id are the same, 0 for stereo and 1 for mono. The select callback below relies
        // on that mapping, and saved projects may hold the id.
        config->id = index;
        juce::String (index == 0 ? "Stereo" : "Mono").copyToUTF8 (config->name, sizeof (config->name));
        config->input_port_count = 1;
        config->output_port_count = 1;
        config->has_main_input = true;
        config->main_input_channel_count = channels;
        config->main_input_port_type = portTypeOf ((int) channels);
        config->has_main_output = true;
        config->main_output_channel_count = channels;
        config->main_output_port_type = portTypeOf ((int) channels);
        return true;
    },
    [] (const clap_plugin* p, clap_id id)
    { return id <= 1 && from (p).applyLayout (id == 0 ? 2 : 1); }
};

// Testing and applying share applyRequests, so both judge a request by the same rules; only the
// last argument differs.
const clap_plugin_configurable_audio_ports ClapPlugin::configurableAudioPorts {
    [] (const clap_plugin* p, const clap_audio_port_configuration_request* requests, uint32_t count)
    { return from (p).applyRequests (requests, count, false); },
    [] (const clap_plugin* p, const clap_audio_port_configuration_request* requests, uint32_t count)
    { return from (p).applyRequests (requests, count, true); }
};

// All values cross this table normalised to 0 to 1. Real units appear only in the text
// conversions.
const clap_plugin_params ClapPlugin::params {
    [] (const clap_plugin* p)
    { return (uint32_t) from (p).parameters->size(); },
    [] (const clap_plugin* p, uint32_t index, clap_param_info* info)
    {
        const auto& all = *from (p).parameters;
        if (index >= (uint32_t) all.size() || info == nullptr)
            return false;
        const auto& entry = all[(int) index];
        *info = {};
        info->id = entry.id;
        info->flags = (entry.parameter->isAutomatable() ? (clap_param_info_flags) CLAP_PARAM_IS_AUTOMATABLE : 0u)
                      | (entry.parameter->isDiscrete() ? (clap_param_info_flags) CLAP_PARAM_IS_STEPPED : 0u)
                      | (isBypass (*entry.parameter) ? (clap_param_info_flags) CLAP_PARAM_IS_BYPASS : 0u);
        // One byte less than the field, which leaves room for the terminator.
        entry.parameter->getName ((int) sizeof (info->name) - 1).copyToUTF8 (info->name, sizeof (info->name));
        info->min_value = 0.0;
        info->max_value = 1.0;
        info->default_value = (double) entry.parameter->getDefaultValue();
        return true;
    },
    [] (const clap_plugin* p, clap_id id, double* value)
    {
        const auto* entry = from (p).parameters->find (id);
        if (entry == nullptr || value == nullptr)
            return false;
        *value = (double) entry->parameter->getValue();
        return true;
    },
    [] (const clap_plugin* p, clap_id id, double value, char* display, uint32_t size)
    {
        const auto* entry = from (p).parameters->find (id);
        if (entry == nullptr || display == nullptr || size == 0 || ! std::isfinite (value))
            return false;
        // A size of 1 leaves room for the terminator alone. getText limits characters while
        // copyToUTF8 limits bytes, so text with multi-byte characters is cut to fit by the latter.
        entry->parameter->getText ((float) juce::jlimit (0.0, 1.0, value), (int) juce::jmin (size - 1, 1024u)).copyToUTF8 (display, size);
        return true;
    },
    [] (const clap_plugin* p, clap_id id, const char* display, double* value)
    {
        auto& self = from (p);
        const auto* entry = self.parameters->find (id);
        return entry != nullptr && display != nullptr && value != nullptr && self.valueForText (*entry, display, *value);
    },
    [] (const clap_plugin* p, const clap_input_events* in, const clap_output_events* out)
    {
        // The same exchange as in process but without audio, so parameters stay in step while the
        // host is not processing.
        auto& self = from (p);
        self.takeHostEvents (in);
        self.sendEditorEvents (out);
    }
};

// One page, so that a controller finds the knobs without the user mapping them.
const clap_plugin_remote_controls ClapPlugin::remoteControls {
    [] (const clap_plugin*) -> uint32_t
    { return 1; },
    [] (const clap_plugin* p, uint32_t index, clap_remote_controls_page* page)
    {
        if (index != 0 || page == nullptr)
            return false;
        *page = {};
        juce::String (JucePlugin_Name).copyToUTF8 (page->section_name, sizeof (page->section_name));
        juce::String (JucePlugin_Name).copyToUTF8 (page->page_name, sizeof (page->page_name));
        page->page_id = 0;
        auto& self = from (p);
        // Slots follow the bridge's parameter order. With 3 parameters, slots 3 to 7 get
        // CLAP_INVALID_ID, which marks them as empty; zero would not do, as it can be a real id.
        for (size_t i = 0; i < CLAP_REMOTE_CONTROLS_COUNT; ++i)
            page->param_ids[i] = (int) i < self.parameters->size() ? (*self.parameters)[(int) i].id : CLAP_INVALID_ID;
        page->is_for_preset = false;
        return true;
    }
};

const clap_plugin_state ClapPlugin::state {
    [] (const clap_plugin* p, const clap_ostream* stream)
    { return stream != nullptr && stream->write != nullptr && from (p).saveState (*stream); },
    [] (const clap_plugin* p, const clap_istream* stream)
    { return stream != nullptr && stream->read != nullptr && from (p).loadState (*stream); }
};

// A negative latency is reported as 0, since the cast to unsigned would turn it into a huge
// number.
const clap_plugin_latency ClapPlugin::latency {
    [] (const clap_plugin* p)
    { return (uint32_t) juce::jmax (0, from (p).processor->getLatencySamples()); }
};

const clap_plugin_tail ClapPlugin::tail {
    [] (const clap_plugin* p)
    {
        const auto& audioProcessor = *from (p).processor;
        const auto frames = audioProcessor.getTailLengthSeconds() * audioProcessor.getSampleRate();
        // 2 seconds at 48000 Hz give 96000 frames. An infinite tail is caught before rounding,
        // which could not represent it, and becomes INT32_MAX, the value from which CLAP takes a
        // tail as endless.
        return frames >= (double) std::numeric_limits<int32_t>::max() ? (uint32_t) std::numeric_limits<int32_t>::max()
                                                                      : (uint32_t) juce::jmax (0, juce::roundToInt (frames));
    }
};

// The editor exists only between create and destroy. Callbacks that need it test for it first and
// return false outside that span.
const clap_plugin_gui ClapPlugin::gui {
    [] (const clap_plugin*, const char* api, bool isFloating)
    { return ClapEditorHost::isApiSupported (api, isFloating); },
    [] (const clap_plugin*, const char** api, bool* isFloating)
    {
        if (api == nullptr || isFloating == nullptr)
            return false;
        *api = ClapEditorHost::getPlatformApi();
        *isFloating = false;
        return true;
    },
    [] (const clap_plugin* p, const char* api, bool isFloating)
    { return from (p).createEditor (api, isFloating); },
    [] (const clap_plugin* p)
    { from (p).editor.reset(); },
    // The framework takes the display's scale from the system itself.
    [] (const clap_plugin*, double)
    { return false; },
    [] (const clap_plugin* p, uint32_t* width, uint32_t* height)
    {
        const auto& shown = from (p).editor;
        return shown != nullptr && width != nullptr && height != nullptr && shown->getSize (*width, *height);
    },
    [] (const clap_plugin* p)
    { return from (p).editor != nullptr && from (p).editor->canResize(); },
    [] (const clap_plugin* p, clap_gui_resize_hints* hints)
    { return from (p).editor != nullptr && hints != nullptr && from (p).editor->getResizeHints (*hints); },
    [] (const clap_plugin* p, uint32_t* width, uint32_t* height)
    {
        const auto& shown = from (p).editor;
        return shown != nullptr && width != nullptr && height != nullptr && shown->adjustSize (*width, *height);
    },
    [] (const clap_plugin* p, uint32_t width, uint32_t height)
    { return from (p).editor != nullptr && from (p).editor->setSize (width, height); },
    [] (const clap_plugin* p, const clap_window* window)
    { return from (p).editor != nullptr && window != nullptr && from (p).editor->setParent (*window); },
    [] (const clap_plugin*, const clap_window*)
    { return false; },
    [] (const clap_plugin*, const char*) {},
    [] (const clap_plugin* p)
    { return from (p).editor != nullptr && from (p).editor->setVisible (true); },
    [] (const clap_plugin* p)
    { return from (p).editor != nullptr && from (p).editor->setVisible (false); }
};

// The timer id is passed on because onTimer ignores any but the one it registered.
const clap_plugin_timer_support ClapPlugin::timerSupport {
    [] (const clap_plugin* p, clap_id timer)
    { from (p).messageLoop->onTimer (timer); }
};

// The flags can be ignored, as descriptors are registered for reading only.
const clap_plugin_posix_fd_support ClapPlugin::fdSupport {
    [] (const clap_plugin* p, int fd, clap_posix_fd_flags_t)
    { from (p).messageLoop->onFd (fd); }
};
