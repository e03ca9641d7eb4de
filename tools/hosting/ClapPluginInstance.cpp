/*
 * Hosts a CLAP plug-in behind the framework's AudioPluginInstance interface. load() opens the
 * library, starts its entry, creates the plug-in against the host structure in Module and wraps it
 * all in an instance, whose destructor takes it down in reverse. Values set on a parameter wait in
 * the host until process() or flushParameters() sends them as events; values changed inside the
 * plug-in are read back with refresh(). Audio needs prepareToPlay() first, and timers, file
 * descriptors and callbacks are served only when runMainThreadWork() is called.
 */
#include "ClapPluginInstance.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <utility>

#if JUCE_LINUX
#include <poll.h>
#endif

//==============================================================================
/** The loaded library, the host structure the plug-in talks back through, and what it asked
    of the host (also while it is created, before the instance exists). */
struct ClapPluginInstance::Module
{
    // Closed when the Module goes, so the plug-in and its entry must be finished before that. The
    // instance's destructor does this in its body, while its members still exist.
    juce::DynamicLibrary library;
    juce::String path;
    std::string hostName; // the plug-in may keep the pointer we hand it
    // The plug-in keeps a pointer to this structure, and its host_data points back to the Module.
    // The Module therefore must not move in memory, and only its unique_ptr is passed on.
    clap_host host {};
    // Null until load() has built the instance, so host calls that need it must check.
    ClapPluginInstance* owner = nullptr;
    // Atomic because CLAP lets a plug-in request a callback from any thread, while
    // runMainThreadWork() reads the flag on the main thread.
    std::atomic<bool> callbackRequested { false };
    // Only the ids are kept; the periods the plug-in asked for are not.
    std::vector<clap_id> timers;
    std::vector<int> fileDescriptors;
    clap_id nextTimerId = 1;
    juce::StringArray logMessages;
};

//==============================================================================
/** A CLAP parameter seen through the framework's parameter interface (values normalised to 0..1). */
class ClapPluginInstance::Parameter : public juce::HostedAudioProcessorParameter
{
public:
    Parameter (ClapPluginInstance& ownerIn, const clap_param_info& infoIn)
        : owner (ownerIn), info (infoIn)
    {
        // The default stands in if the plug-in does not report a current value. The owner's plugin
        // and params must already be set when a Parameter is made.
        double plain = info.default_value;
        owner.params->get_value (owner.plugin, info.id, &plain);
        value = toNormalised (plain);
    }

    float getValue() const override { return value; }

    void setValue (float newValue) override
    {
        // Only stored and marked here. The plug-in gets it with the next process() or
        // flushParameters(), and of several values set before that only the last is sent.
        value = newValue;
        pending = true;
    }

    float getDefaultValue() const override { return toNormalised (info.default_value); }
    juce::String getName (int maximumLength) const override { return juce::String::fromUTF8 (info.name).substring (0, maximumLength); }
    juce::String getLabel() const override { return {}; }
    // The CLAP id as decimal text, which getClapId() turns back into a number.
    juce::String getParameterID() const override { return juce::String (info.id); }
    bool isAutomatable() const override { return (info.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0; }
    bool isDiscrete() const override { return (info.flags & CLAP_PARAM_IS_STEPPED) != 0; }
    // A stepped range with exactly two values, such as 0 to 1.
    bool isBoolean() const override { return isDiscrete() && juce::roundToInt (info.max_value - info.min_value) == 1; }

    juce::String getText (float normalised, int maximumLength) const override
    {
        char text[256] {};
        if (! owner.params->value_to_text (owner.plugin, info.id, toPlain (normalised), text, sizeof (text)))
            return {};
        return juce::String::fromUTF8 (text).substring (0, maximumLength);
    }

    float getValueForText (const juce::String& text) const override
    {
        double plain = 0.0;
        // Text the plug-in cannot read yields the current value, so applying the result changes
        // nothing.
        if (! owner.params->text_to_value (owner.plugin, info.id, text.toRawUTF8(), &plain))
            return value;
        return toNormalised (plain);
    }

    // CLAP works in plain values, the framework in 0..1. With a range of -30 to -1, 0.5 becomes
    // -30 + 0.5 * 29 = -15.5, and toNormalised() gives 14.5 / 29 = 0.5 again.
    double toPlain (float normalised) const noexcept { return info.min_value + (double) normalised * (info.max_value - info.min_value); }

    float toNormalised (double plain) const noexcept
    {
        const auto span = info.max_value - info.min_value;
        // An empty range would divide by zero, so it maps to 0.
        return span > 0.0 ? (float) ((plain - info.min_value) / span) : 0.0f;
    }

    const clap_param_info& getInfo() const noexcept { return info; }

    // A value the host set and the plug-in has not been sent yet.
    bool takePending() noexcept { return std::exchange (pending, false); }

    // Takes over the plug-in's current value. If the query fails the old value stays, and the
    // pending mark is not touched either way.
    void refresh()
    {
        double plain = 0.0;
        if (owner.params->get_value (owner.plugin, info.id, &plain))
            value = toNormalised (plain);
    }

private:
    ClapPluginInstance& owner;
    clap_param_info info;
    float value = 0.0f;
    bool pending = false;
};

//==============================================================================
namespace
{
/** The events of one block, in the list form the plug-in reads. */
struct InputEvents
{
    std::vector<clap_event_param_value> events;
    // Holds the address of this very object, which size() and get() cast back. A copied or moved
    // InputEvents would still point at the first one, so use it as a local variable and pass it by
    // reference.
    clap_input_events list { this, size, get };

    static uint32_t size (const clap_input_events* list) { return (uint32_t) static_cast<const InputEvents*> (list->ctx)->events.size(); }

    static const clap_event_header* get (const clap_input_events* list, uint32_t index)
    {
        const auto& events = static_cast<const InputEvents*> (list->ctx)->events;
        // The pointer is good until the next add(), which may reallocate the vector. The list must
        // be complete before the plug-in sees it.
        return index < events.size() ? &events[index].header : nullptr;
    }

    // Takes a plain value, not a normalised one. CLAP wants events sorted by frame and nothing
    // here sorts them, so they must be added in that order.
    void add (uint32_t frame, const clap_param_info& info, double value)
    {
        clap_event_param_value event {};
        event.header = { sizeof (clap_event_param_value), frame, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
        event.param_id = info.id;
        // The plug-in's own pointer from its parameter info, handed back so that it can find the
        // parameter without a search.
        event.cookie = info.cookie;
        // In CLAP, -1 in these four fields is a wildcard: the value applies to the whole plug-in,
        // not to one note, port, channel or key.
        event.note_id = -1;
        event.port_index = -1;
        event.channel = -1;
        event.key = -1;
        event.value = value;
        events.push_back (event);
    }
};

// What the plug-in sends back (gestures, values from its editor) is not needed here.
const clap_output_events ignoredOutput { nullptr, [] (const clap_output_events*, const clap_event_header*)
                                         { return true; } };

// What a CLAP stream's ctx points to. Only reading uses the position; writing appends to the
// block.
struct StreamState
{
    juce::MemoryBlock* block;
    size_t position;
};

juce::AudioChannelSet layoutOfPort (const clap_plugin& plugin, const clap_plugin_audio_ports* ports, bool isInput)
{
    clap_audio_port_info info {};
    // Exactly one port is expected in each direction. None, or more than one, gives a disabled
    // set, and load() then adds no bus for that direction.
    if (ports == nullptr || ports->count (&plugin, isInput) != 1 || ! ports->get (&plugin, 0, isInput, &info))
        return {};
    return juce::AudioChannelSet::canonicalChannelSet ((int) info.channel_count);
}
} // namespace

//==============================================================================
std::unique_ptr<ClapPluginInstance> ClapPluginInstance::load (const juce::File& clapFile, const juce::String& hostName, juce::String& error)
{
    // Every early return destroys this Module and closes the library. Once entry->init() has
    // succeeded, a failing path must therefore call deinit() before it returns.
    auto module = std::make_unique<Module>();
    module->path = clapFile.getFullPathName();
    module->hostName = hostName.toStdString();
    if (! clapFile.existsAsFile() || ! module->library.open (module->path))
    {
        error = "cannot open " + module->path + " as a library";
        return nullptr;
    }

    // clap_entry is a data structure, not a function; getFunction() merely looks up the exported
    // symbol.
    const auto* entry = static_cast<const clap_plugin_entry*> (module->library.getFunction ("clap_entry"));
    if (entry == nullptr || ! clap_version_is_compatible (entry->clap_version))
    {
        error = module->path + " has no compatible clap_entry";
        return nullptr;
    }
    if (! entry->init (module->path.toRawUTF8()))
    {
        error = module->path + ": clap_entry.init failed";
        return nullptr;
    }

    const auto* factory = static_cast<const clap_plugin_factory*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    // Only the first plug-in in the library is used.
    const auto* descriptor = factory != nullptr && factory->get_plugin_count (factory) > 0 ? factory->get_plugin_descriptor (factory, 0) : nullptr;
    if (descriptor == nullptr)
    {
        entry->deinit();
        error = module->path + " offers no plug-in";
        return nullptr;
    }

    // Filled in completely before create_plugin(), since the plug-in may call the host while it is
    // being created and initialised.
    auto& host = module->host;
    host.clap_version = CLAP_VERSION;
    host.host_data = module.get();
    // Points into the Module's own string, which lives as long as the plug-in; the caller's
    // hostName may be gone by then.
    host.name = module->hostName.c_str();
    host.vendor = "Calvenro";
    host.url = "";
    host.version = "1.0.0";
    host.get_extension = getHostExtension;
    // Requests to restart or to process are ignored. Only a callback request is remembered, for
    // runMainThreadWork().
    host.request_restart = [] (const clap_host*) {};
    host.request_process = [] (const clap_host*) {};
    host.request_callback = [] (const clap_host* h)
    { from (h).callbackRequested = true; };

    const auto* plugin = factory->create_plugin (factory, &host, descriptor->id);
    if (plugin == nullptr || ! plugin->init (plugin))
    {
        // CLAP requires destroy() even for a plug-in whose init() failed.
        if (plugin != nullptr)
            plugin->destroy (plugin);
        entry->deinit();
        error = module->path + ": the plug-in " + descriptor->id + " cannot be created";
        return nullptr;
    }

    // The framework wants the buses when the instance is constructed, so the ports are read from
    // the bare plug-in first.
    const auto* ports = static_cast<const clap_plugin_audio_ports*> (plugin->get_extension (plugin, CLAP_EXT_AUDIO_PORTS));
    BusesProperties buses;
    if (const auto input = layoutOfPort (*plugin, ports, true); ! input.isDisabled())
        buses.addBus (true, "Input", input, true);
    if (const auto output = layoutOfPort (*plugin, ports, false); ! output.isDisabled())
        buses.addBus (false, "Output", output, true);

    // Kept because the next line moves the unique_ptr away, while the owner can only be set once
    // the instance exists.
    auto* rawModule = module.get();
    std::unique_ptr<ClapPluginInstance> instance (new ClapPluginInstance (std::move (module), buses));
    rawModule->owner = instance.get();
    // The destructor uses entry and plugin without checking them, so nothing that returns early
    // may come between the construction and these lines.
    instance->entry = entry;
    instance->descriptor = descriptor;
    instance->plugin = plugin;
    // Null if the plug-in has no parameters extension. No Parameter is made then, which is why
    // Parameter can use it unchecked.
    instance->params = instance->getExtension<clap_plugin_params> (CLAP_EXT_PARAMS);

    if (instance->params != nullptr)
    {
        for (uint32_t i = 0; i < instance->params->count (plugin); ++i)
        {
            clap_param_info info {};
            if (instance->params->get_info (plugin, i, &info))
            {
                auto parameter = std::make_unique<Parameter> (*instance, info);
                // A plain pointer for quick access by CLAP id. The framework owns the parameter
                // after the next line, which also empties the unique_ptr, so this has to come
                // first.
                instance->clapParameters.push_back (parameter.get());
                instance->addHostedParameter (std::move (parameter));
            }
        }
    }
    return instance;
}

ClapPluginInstance::ClapPluginInstance (std::unique_ptr<Module> moduleIn, const BusesProperties& buses)
    : AudioPluginInstance (buses), module (std::move (moduleIn))
{
}

ClapPluginInstance::~ClapPluginInstance()
{
    // The order matters: processing stops and the plug-in is deactivated, then it is destroyed,
    // then the entry is closed. The library itself is unloaded later, with the module member.
    releaseResources();
    plugin->destroy (plugin);
    entry->deinit();
    module->owner = nullptr;
}

ClapPluginInstance::Module& ClapPluginInstance::from (const clap_host* host)
{
    // Works because load() stores the Module in host_data before the plug-in gets the host.
    return *static_cast<Module*> (host->host_data);
}

juce::StringArray ClapPluginInstance::getLogMessages() const
{
    return module->logMessages;
}

clap_id ClapPluginInstance::getClapId (const juce::AudioProcessorParameter& parameter)
{
    // The cast is unchecked: the parameter must be a hosted one whose id is decimal text, as
    // Parameter gives it.
    return (clap_id) static_cast<const juce::HostedAudioProcessorParameter&> (parameter).getParameterID().getLargeIntValue();
}

//==============================================================================
const void* ClapPluginInstance::getHostExtension (const clap_host*, const char* id)
{
    // These tables are static, so the plug-in may keep the pointers. All instances share them, so
    // each function finds its own Module through from().
    static const clap_host_log log { [] (const clap_host* h, clap_log_severity severity, const char* message)
                                     { from (h).logMessages.add ("severity " + juce::String ((int) severity) + ": " + juce::String::fromUTF8 (message)); } };
    static const clap_host_params params { [] (const clap_host* h, clap_param_rescan_flags)
                                           {
                                               // Whatever the flags say, only the values are read
                                               // again, not names or ranges. A rescan during
                                               // creation finds no owner and does nothing, as the
                                               // constructor of each Parameter reads its value
                                               // anyway.
                                               if (auto* owner = from (h).owner)
                                                   owner->refreshParameterValues();
                                           },
                                           [] (const clap_host*, clap_id, clap_param_clear_flags) {},
                                           [] (const clap_host*) {} };
    static const clap_host_state state { [] (const clap_host*) {} };
    // There is no editor window here: a resize is accepted without effect, while requests to show
    // or hide are refused.
    static const clap_host_gui gui { [] (const clap_host*) {},
                                     [] (const clap_host*, uint32_t, uint32_t)
                                     { return true; },
                                     [] (const clap_host*)
                                     { return false; },
                                     [] (const clap_host*)
                                     { return false; },
                                     [] (const clap_host*, bool) {} };
    static const clap_host_timer_support timers { [] (const clap_host* h, uint32_t, clap_id* timerId)
                                                  {
                                                      // The period is ignored: each call of
                                                      // runMainThreadWork() fires every registered timer
                                                      // once, however much time has passed.
                                                      auto& m = from (h);
                                                      *timerId = m.nextTimerId++;
                                                      m.timers.push_back (*timerId);
                                                      return true;
                                                  },
                                                  [] (const clap_host* h, clap_id timerId)
                                                  {
                                                      auto& list = from (h).timers;
                                                      list.erase (std::remove (list.begin(), list.end(), timerId), list.end());
                                                      return true;
                                                  } };
    static const clap_host_posix_fd_support fds { [] (const clap_host* h, int fd, clap_posix_fd_flags_t)
                                                  {
                                                      // The flags are ignored here and when they are
                                                      // modified, since runMainThreadWork() polls for
                                                      // reading only.
                                                      from (h).fileDescriptors.push_back (fd);
                                                      return true;
                                                  },
                                                  [] (const clap_host*, int, clap_posix_fd_flags_t)
                                                  { return true; },
                                                  [] (const clap_host* h, int fd)
                                                  {
                                                      auto& list = from (h).fileDescriptors;
                                                      list.erase (std::remove (list.begin(), list.end(), fd), list.end());
                                                      return true;
                                                  } };
    static const clap_host_audio_ports ports { [] (const clap_host*, uint32_t)
                                               { return false; },
                                               [] (const clap_host*, uint32_t) {} };
    static const clap_host_latency latency { [] (const clap_host*) {} };

    const std::pair<const char*, const void*> extensions[] = {
        { CLAP_EXT_LOG, &log },
        { CLAP_EXT_PARAMS, &params },
        { CLAP_EXT_STATE, &state },
        { CLAP_EXT_GUI, &gui },
        { CLAP_EXT_TIMER_SUPPORT, &timers },
        { CLAP_EXT_POSIX_FD_SUPPORT, &fds },
        { CLAP_EXT_AUDIO_PORTS, &ports },
        { CLAP_EXT_LATENCY, &latency }
    };
    // Compared by content, as the plug-in passes its own copy of the name. Null tells it that the
    // host lacks the extension.
    for (const auto& [name, extension] : extensions)
        if (std::strcmp (name, id) == 0)
            return extension;
    return nullptr;
}

void ClapPluginInstance::runMainThreadWork()
{
    if (const auto* timerSupport = getExtension<clap_plugin_timer_support> (CLAP_EXT_TIMER_SUPPORT))
        for (const auto timer : std::vector<clap_id> (module->timers))
            timerSupport->on_timer (plugin, timer);

#if JUCE_LINUX
    if (const auto* fdSupport = getExtension<clap_plugin_posix_fd_support> (CLAP_EXT_POSIX_FD_SUPPORT))
    {
        // A copy for the same reason: on_fd() may change the list.
        for (const auto fd : std::vector<int> (module->fileDescriptors))
        {
            pollfd ready { fd, POLLIN, 0 };
            // A timeout of 0 makes poll() return at once instead of waiting. A result above 0 can
            // also mean a hang-up or an error, which the plug-in then discovers when it reads.
            if (poll (&ready, 1, 0) > 0)
                fdSupport->on_fd (plugin, fd, CLAP_POSIX_FD_READ);
        }
    }
#endif

    // The flag is cleared before the call, so a request made inside on_main_thread() survives
    // until the next run.
    if (module->callbackRequested.exchange (false))
        plugin->on_main_thread (plugin);
}

//==============================================================================
void ClapPluginInstance::fillInPluginDescription (juce::PluginDescription& description) const
{
    description.name = juce::String::fromUTF8 (descriptor->name);
    description.descriptiveName = juce::String::fromUTF8 (descriptor->description);
    description.pluginFormatName = "CLAP";
    description.manufacturerName = juce::String::fromUTF8 (descriptor->vendor);
    description.version = juce::String::fromUTF8 (descriptor->version);
    description.fileOrIdentifier = module->path;
    // Hashed from the plug-in's CLAP id, so it stays the same when the file is moved or renamed.
    description.uniqueId = description.deprecatedUid = juce::String (descriptor->id).hashCode();
    description.isInstrument = false;
    description.numInputChannels = getTotalNumInputChannels();
    description.numOutputChannels = getTotalNumOutputChannels();

    juce::StringArray features;
    // The list ends with a null pointer and may itself be null. The features are joined as in
    // "audio-effect|stereo".
    for (auto* feature = descriptor->features; feature != nullptr && *feature != nullptr; ++feature)
        features.add (*feature);
    description.category = features.joinIntoString ("|");
}

const juce::String ClapPluginInstance::getName() const
{
    return juce::String::fromUTF8 (descriptor->name);
}

double ClapPluginInstance::getTailLengthSeconds() const
{
    const auto* tail = getExtension<clap_plugin_tail> (CLAP_EXT_TAIL);
    // CLAP gives the tail in samples: 24000 at 48000 Hz becomes 0.5 s. An inactive plug-in is not
    // asked and counts as having no tail.
    return tail != nullptr && active && getSampleRate() > 0.0 ? tail->get (plugin) / getSampleRate() : 0.0;
}

//==============================================================================
bool ClapPluginInstance::applyLayout (const BusesLayout& layout) const
{
    // Only asks whether the plug-in could take the layout and changes nothing;
    // processorLayoutsChanged() makes the change.
    const auto* configurable = getExtension<clap_plugin_configurable_audio_ports> (CLAP_EXT_CONFIGURABLE_AUDIO_PORTS);
    if (configurable == nullptr || layout.inputBuses.size() != 1 || layout.outputBuses.size() != 1)
        return false;

    const auto portType = [] (const juce::AudioChannelSet& set)
    {
        return set == juce::AudioChannelSet::mono() ? CLAP_PORT_MONO : set == juce::AudioChannelSet::stereo() ? CLAP_PORT_STEREO
                                                                                                              : "";
    };
    // Input and output go in one query, so the plug-in judges the pair and not each side alone.
    const clap_audio_port_configuration_request requests[] = {
        { true, 0, (uint32_t) layout.inputBuses[0].size(), portType (layout.inputBuses[0]), nullptr },
        { false, 0, (uint32_t) layout.outputBuses[0].size(), portType (layout.outputBuses[0]), nullptr }
    };
    return configurable->can_apply_configuration (plugin, requests, 2);
}

bool ClapPluginInstance::isBusesLayoutSupported (const BusesLayout& layout) const
{
    return applyLayout (layout);
}

void ClapPluginInstance::processorLayoutsChanged()
{
    const auto* configurable = getExtension<clap_plugin_configurable_audio_ports> (CLAP_EXT_CONFIGURABLE_AUDIO_PORTS);
    const auto layout = getBusesLayout();
    if (configurable == nullptr || ! applyLayout (layout))
        return;

    const auto channels = (uint32_t) layout.getMainInputChannels();
    const auto* type = channels == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
    const clap_audio_port_configuration_request requests[] = { { true, 0, channels, type, nullptr }, { false, 0, channels, type, nullptr } };
    jassertquiet (configurable->apply_configuration (plugin, requests, 2));
}

//==============================================================================
void ClapPluginInstance::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // CLAP does not allow activating an active plug-in, so an earlier run is ended first. This
    // also makes repeated calls work.
    releaseResources();
    setRateAndBufferSizeDetails (sampleRate, maximumExpectedSamplesPerBlock);
    // The largest block is raised to at least 1, so that it never falls below the smallest one.
    active = plugin->activate (plugin, sampleRate, 1, (uint32_t) juce::jmax (1, maximumExpectedSamplesPerBlock));
    // Kept apart from active because starting can fail after activation: process() then refuses to
    // run, yet releaseResources() still deactivates.
    processing = active && plugin->start_processing (plugin);
}

void ClapPluginInstance::releaseResources()
{
    // The reverse of prepareToPlay(). Both flags end up false, so a second call does nothing.
    if (processing)
        plugin->stop_processing (plugin);
    if (active)
        plugin->deactivate (plugin);
    processing = active = false;
}

clap_process_status ClapPluginInstance::process (juce::AudioBuffer<float>& buffer, const std::vector<ParameterEvent>& events)
{
    // Values set through setValue() come first, at frame 0, and then the caller's events in the
    // order given, which must be by ascending frame. Event values are plain, and an event whose id
    // matches no parameter is dropped.
    InputEvents input;
    for (auto* parameter : clapParameters)
        if (parameter->takePending())
            input.add (0, parameter->getInfo(), parameter->toPlain (parameter->getValue()));
    for (const auto& event : events)
        for (auto* parameter : clapParameters)
            if (parameter->getInfo().id == event.id)
                input.add (event.frame, parameter->getInfo(), event.value);

    if (! processing)
        return CLAP_PROCESS_ERROR;

    // In place: the host hands the same channels in and out.
    clap_audio_buffer audio { const_cast<float**> (buffer.getArrayOfWritePointers()), nullptr, (uint32_t) buffer.getNumChannels(), 0, 0 };
    // A second structure over the same channel pointers, because the plug-in may write to the
    // fields of its output buffer.
    clap_audio_buffer output = audio;
    clap_process data {};
    // In CLAP, -1 means that the host offers no steady clock.
    data.steady_time = -1;
    data.frames_count = (uint32_t) buffer.getNumSamples();
    data.audio_inputs = &audio;
    data.audio_outputs = &output;
    data.audio_inputs_count = 1;
    data.audio_outputs_count = 1;
    data.in_events = &input.list;
    data.out_events = &ignoredOutput;
    const auto status = plugin->process (plugin, &data);

    // Event values went to the plug-in without passing through setValue(), so the host's copies
    // are read back once the block is done.
    for (const auto& event : events)
        for (auto* parameter : clapParameters)
            if (parameter->getInfo().id == event.id)
                parameter->refresh();
    return status;
}

void ClapPluginInstance::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // With no events of its own, such a block carries just the values set through setValue().
    process (buffer, {});
}

//==============================================================================
void ClapPluginInstance::flushParameters()
{
    InputEvents input;
    for (auto* parameter : clapParameters)
        if (parameter->takePending())
            input.add (0, parameter->getInfo(), parameter->toPlain (parameter->getValue()));
    // Skipped when nothing is waiting. CLAP forbids flush() while process() is running, so call
    // this only between blocks.
    if (! input.events.empty() && params != nullptr)
        params->flush (plugin, &input.list, &ignoredOutput);
}

void ClapPluginInstance::refreshParameterValues()
{
    for (auto* parameter : clapParameters)
        parameter->refresh();
}

bool ClapPluginInstance::saveState (juce::MemoryBlock& destination)
{
    const auto* state = getExtension<clap_plugin_state> (CLAP_EXT_STATE);
    if (state == nullptr)
        return false;

    // Values set since the last block reach the plug-in first, as in the framework's VST3 host.
    flushParameters();
    // The stream below only appends, so old content would end up in front of the new state.
    destination.reset();
    StreamState target { &destination, 0 };
    clap_ostream stream { &target, [] (const clap_ostream* s, const void* data, uint64_t size) -> int64_t
                          {
                              static_cast<StreamState*> (s->ctx)->block->append (data, (size_t) size);
                              // Reporting the full size tells the plug-in that nothing is left to
                              // write again.
                              return (int64_t) size;
                          } };
    return state->save (plugin, &stream);
}

bool ClapPluginInstance::loadState (const juce::MemoryBlock& source)
{
    const auto* state = getExtension<clap_plugin_state> (CLAP_EXT_STATE);
    if (state == nullptr)
        return false;

    // StreamState holds a non-const pointer, and the source is const.
    auto copy = source;
    StreamState origin { &copy, 0 };
    // Short reads, as from a file, so the plug-in must gather the whole state.
    clap_istream stream { &origin, [] (const clap_istream* s, void* data, uint64_t size) -> int64_t
                          {
                              auto& from = *static_cast<StreamState*> (s->ctx);
                              // The smallest of what is asked for, 1000 and what is left. A state
                              // of 2500 bytes read with a 4096-byte buffer arrives as 1000, 1000
                              // and 500, then 0, which means the end.
                              const auto count = juce::jmin ((size_t) size, (size_t) 1000, from.block->getSize() - from.position);
                              from.block->copyTo (data, (int) from.position, count);
                              from.position += count;
                              return (int64_t) count;
                          } };
    const auto loaded = state->load (plugin, &stream);
    // Done even when loading failed, since the plug-in may have changed some values before it gave
    // up.
    refreshParameterValues();
    return loaded;
}

void ClapPluginInstance::getStateInformation (juce::MemoryBlock& destination)
{
    if (! saveState (destination))
        destination.reset();
}

void ClapPluginInstance::setStateInformation (const void* data, int sizeInBytes)
{
    // A negative size counts as 0. The result is dropped because the framework's method returns
    // nothing; call loadState() directly to learn whether it worked.
    loadState (juce::MemoryBlock (data, (size_t) juce::jmax (0, sizeInBytes)));
}
