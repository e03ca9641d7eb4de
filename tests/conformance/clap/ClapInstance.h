#pragma once

#include "ClapApi.h"
#include "InputEvents.h"
#include "OutputEvents.h"
#include "StrictHost.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class AudioThread;
class ClapModule;

/** One plug-in instance made through the module's factory, driven as a strict host drives it.
    The host keeps to CLAP's rules itself (init and the main-thread calls on the thread that made
    the host, process and the other audio-thread calls only on an AudioThread, in the order CLAP
    allows): a test that breaks them fails.
*/
class ClapInstance
{
public:
    /** The parameters as docs/clap.md lists them. */
    static constexpr clap_id intensidad = 499324979u, apertura = 870472588u, bypass = 773352680u;

    /** Creates the factory's first plug-in with the host and initialises it; create_plugin runs
        on a worker thread of its own if asked (CLAP lets any thread create). nullptr and a
        message on failure. */
    static std::unique_ptr<ClapInstance> create (const ClapModule&, StrictHost&, AudioThread&, std::string& error, bool createOnWorkerThread = false);

    /** Stops processing, deactivates and destroys, as a host closes a plug-in. */
    ~ClapInstance();

    const clap_plugin& get() const noexcept { return *plugin; }
    StrictHost& getHost() const noexcept { return host; }
    AudioThread& getAudioThread() const noexcept { return audio; }

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    const clap_plugin_params* params() const { return extension<clap_plugin_params> (CLAP_EXT_PARAMS); }
    const clap_plugin_state* state() const { return extension<clap_plugin_state> (CLAP_EXT_STATE); }
    const clap_plugin_gui* gui() const { return extension<clap_plugin_gui> (CLAP_EXT_GUI); }
    const clap_plugin_audio_ports* audioPorts() const { return extension<clap_plugin_audio_ports> (CLAP_EXT_AUDIO_PORTS); }

    // Main thread.
    bool activate (double sampleRate, uint32_t minFrames = 1, uint32_t maxFrames = 4096);
    /** Stops processing first if it runs. */
    void deactivate();
    bool isActive() const noexcept { return active; }
    bool isProcessing() const noexcept { return processing; }
    double getSampleRate() const noexcept { return sampleRate; }
    uint32_t getMaxFrames() const noexcept { return maxFrames; }

    // Audio thread, while active.
    bool startProcessing();
    void stopProcessing();
    void reset();

    /** One process call: the channels of the plug-in's one input and one output port (the same
        pointers for in place), the block's events and what the plug-in sends back. */
    struct Block
    {
        float* const* inputs = nullptr;
        float* const* outputs = nullptr;
        uint32_t channels = 2;
        uint32_t frames = 0;
        const InputEvents* events = nullptr;
        OutputEvents* outEvents = nullptr;
        const clap_event_transport* transport = nullptr;
        int64_t steadyTime = -1;
        uint64_t inputConstantMask = 0;
        uint64_t outputConstantMask = 0; // what the plug-in set
    };
    clap_process_status process (Block&);

    /** params.flush: on the audio thread while active, on the main thread otherwise. */
    void flush (const InputEvents&, OutputEvents* out = nullptr);

    // Main thread.
    /** The parameter's value, or NaN when get_value answers false. */
    double getValue (clap_id) const;
    std::optional<clap_param_info> getInfo (clap_id) const;
    std::vector<clap_param_info> getInfos() const;

    /** state.save into memory; the stream takes at most maxChunk bytes a call. Empty on false. */
    std::optional<std::vector<uint8_t>> save (size_t maxChunk = SIZE_MAX) const;
    /** state.load from memory, handing out at most maxChunk bytes a call. */
    bool load (const std::vector<uint8_t>&, size_t maxChunk = SIZE_MAX) const;

    ClapInstance (const ClapInstance&) = delete;
    ClapInstance& operator= (const ClapInstance&) = delete;

private:
    ClapInstance (StrictHost&, AudioThread&, const clap_plugin*);

    /** The host's own call order: a call made where CLAP does not allow it fails the test. */
    bool expect (bool allowed, const char* call, const char* rule) const;

    StrictHost& host;
    AudioThread& audio;
    const clap_plugin* plugin;
    bool active = false, processing = false;
    double sampleRate = 0.0;
    uint32_t maxFrames = 0;
};
