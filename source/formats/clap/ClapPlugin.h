#pragma once

#include "ClapApi.h"
#include "ParameterBridge.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

class ClapEditorHost;
class ClapMessageLoop;
class MarluneAudioProcessor;

/** One CLAP plug-in instance around the product's processor: the clap_plugin the host holds,
    and the extensions it offers (audio ports and their configurations, parameters, remote
    controls, state, latency, tail, editor, and on Linux the host's file descriptors and timers
    that drive the framework's message loop).

    The framework is set up in init(), on the host's main thread, which so becomes its message
    thread: hosts may create plug-ins on any thread.

    Host values reach the processor as the framework's VST3 wrapper hands them over: per block,
    the last value of each parameter at the block's start. Values and gestures from the editor
    travel back to the host, in order, through a lock-free queue read in process() and flush().
*/
class ClapPlugin
{
public:
    ClapPlugin (const clap_host& host, const clap_plugin_descriptor& descriptor);
    ~ClapPlugin();

    const clap_plugin* getClapPlugin() const noexcept { return &plugin; }

    static const clap_plugin_descriptor descriptor;

private:
    using Parameter = ParameterBridge::Parameter;

    static ClapPlugin& from (const clap_plugin*) noexcept;

    // clap_plugin
    bool init();
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    void reset() noexcept;
    clap_process_status process (const clap_process&) noexcept;
    const void* getExtension (const char* id) const noexcept;

    // Parameters
    void takeHostEvents (const clap_input_events*) noexcept;
    void sendEditorEvents (const clap_output_events*) noexcept;
    void requestFlush() const;
    bool valueForText (const Parameter&, const char* text, double& value) const;

    // Ports
    bool applyRequests (const clap_audio_port_configuration_request*, uint32_t count, bool apply);
    bool applyLayout (int channels);
    int getChannels() const noexcept;

    // Editor
    bool createEditor (const char* api, bool isFloating);

    // State
    bool saveState (const clap_ostream&) const;
    bool loadState (const clap_istream&);

    void log (clap_log_severity, const juce::String&) const;

    const clap_host& host;
    clap_plugin plugin;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> framework;
    std::unique_ptr<MarluneAudioProcessor> processor;
    std::unique_ptr<ParameterBridge> parameters;
    std::vector<double> pendingValues; // audio thread only: this block's last host value, or NaN
    juce::MidiBuffer noMidi;
    bool active = false;

    const clap_host_params* hostParams = nullptr;
    const clap_host_log* hostLog = nullptr;
    std::unique_ptr<ClapMessageLoop> messageLoop;
    std::unique_ptr<ClapEditorHost> editor;

    static const clap_plugin_audio_ports audioPorts;
    static const clap_plugin_audio_ports_config audioPortsConfig;
    static const clap_plugin_configurable_audio_ports configurableAudioPorts;
    static const clap_plugin_params params;
    static const clap_plugin_remote_controls remoteControls;
    static const clap_plugin_state state;
    static const clap_plugin_latency latency;
    static const clap_plugin_tail tail;
    static const clap_plugin_gui gui;
    static const clap_plugin_timer_support timerSupport;
    static const clap_plugin_posix_fd_support fdSupport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapPlugin)
};
