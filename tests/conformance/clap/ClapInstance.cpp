/*
 * Drives one plug-in through its C function tables and checks the caller's thread and call order
 * on the way. create() takes the plug-in through create_plugin and init and hands out an instance
 * only when both succeeded. From then on the flags active and processing mirror the plug-in's
 * lifecycle: activate() must come before startProcessing(), which must come before process(), and
 * the destructor unwinds them in reverse. A call that expect() refuses is reported as a test
 * failure and does not reach the plug-in. State travels through small in-memory streams whose
 * context structs live on the caller's stack.
 */
#include "ClapInstance.h"

#include "AudioThread.h"
#include "ClapModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace
{
// Static, so the list pointer that process() takes from it stays valid for the whole call.
const InputEvents& noEvents()
{
    static const InputEvents none;
    return none;
}

// What the plug-in sends back when a test does not look at it.
const clap_output_events discarded { nullptr, [] (const clap_output_events*, const clap_event_header*)
                                     { return true; } };

// Context of the stream in load(). position never passes bytes.size(), so the unsigned subtraction
// that gives the remaining bytes cannot wrap.
struct Reader
{
    const std::vector<uint8_t>& bytes;
    size_t position, maxChunk;
};

// Context of the stream in save(). It refers to a local vector there, so the stream is valid only
// during that one save call.
struct Writer
{
    std::vector<uint8_t>& bytes;
    size_t maxChunk;
};
} // namespace

std::unique_ptr<ClapInstance> ClapInstance::create (const ClapModule& module, StrictHost& host, AudioThread& audio, std::string& error, bool createOnWorkerThread)
{
    const auto* factory = module.getPluginFactory();
    const auto* descriptor = module.getFirstDescriptor();
    if (factory == nullptr || descriptor == nullptr)
    {
        error = "the module offers no plug-in factory with a plug-in";
        return nullptr;
    }

    host.beginCreate();
    const clap_plugin* plugin = nullptr;
    if (createOnWorkerThread)
    {
        // The thread ends before the plug-in is initialised, as a host's scanning worker does.
        std::thread worker ([&]
                            { plugin = factory->create_plugin (factory, host.get(), descriptor->id); });
        // The join also makes the worker's write to plugin visible here; reading it earlier would
        // be a data race.
        worker.join();
    }
    else
    {
        plugin = factory->create_plugin (factory, host.get(), descriptor->id);
    }
    // Attached before init, because a plug-in may already call its host from there. A null result
    // is attached too, and detached again below.
    host.attach (plugin);

    if (plugin == nullptr)
    {
        error = std::string ("create_plugin gave no plug-in for ") + descriptor->id;
        host.detach();
        return nullptr;
    }
    if (! plugin->init (plugin))
    {
        // CLAP has the host destroy a plug-in whose init answered false. It is destroyed while the
        // host is still attached.
        plugin->destroy (plugin);
        host.detach();
        error = "init answered false";
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<ClapInstance> (new ClapInstance (host, audio, plugin));
}

ClapInstance::ClapInstance (StrictHost& hostIn, AudioThread& audioIn, const clap_plugin* pluginIn)
    : host (hostIn), audio (audioIn), plugin (pluginIn)
{
}

// Needs the main thread if still active, and the host and audio thread must outlive the instance,
// which holds them by reference. The host is detached last, so it is still attached for whatever
// the plug-in calls during destroy.
ClapInstance::~ClapInstance()
{
    deactivate();
    plugin->destroy (plugin);
    host.detach();
}

// Records a non-fatal failure and returns the condition, so the caller can skip the call and the
// test goes on. A process call with 0 frames reads "the test's host called process with a frame
// count outside the activated range".
bool ClapInstance::expect (bool allowed, const char* call, const char* rule) const
{
    if (! allowed)
        ADD_FAILURE() << "the test's host called " << call << " " << rule;
    return allowed;
}

//==============================================================================
bool ClapInstance::activate (double rate, uint32_t minFrames, uint32_t maximum)
{
    // The || stops at the first broken rule, so one bad call gives one failure message.
    if (! expect (host.isMainThread(), "activate", "off the main thread") || ! expect (! active, "activate", "while active"))
        return false;
    active = plugin->activate (plugin, rate, minFrames, maximum);
    host.setActive (active);
    if (active)
    {
        // Kept only on success; process() later takes maxFrames as its upper limit.
        sampleRate = rate;
        maxFrames = maximum;
    }
    return active;
}

void ClapInstance::deactivate()
{
    // Being inactive is no failure here, which lets the destructor call this after a test has
    // deactivated by itself.
    if (! active || ! expect (host.isMainThread(), "deactivate", "off the main thread"))
        return;
    // stop_processing belongs to the audio thread. run() returns only when it has finished, so
    // processing is false before the plug-in is deactivated.
    if (processing)
        audio.run ([this]
                   { stopProcessing(); });
    plugin->deactivate (plugin);
    active = false;
    host.setActive (false);
}

bool ClapInstance::startProcessing()
{
    if (! expect (AudioThread::isCurrent(), "start_processing", "off the audio thread") || ! expect (active && ! processing, "start_processing", "while inactive or processing"))
        return false;
    // If the plug-in answers false, processing stays false and a later process() is refused.
    processing = plugin->start_processing (plugin);
    return processing;
}

void ClapInstance::stopProcessing()
{
    if (! expect (AudioThread::isCurrent(), "stop_processing", "off the audio thread") || ! expect (processing, "stop_processing", "while not processing"))
        return;
    plugin->stop_processing (plugin);
    processing = false;
}

void ClapInstance::reset()
{
    if (expect (AudioThread::isCurrent(), "reset", "off the audio thread") && expect (active, "reset", "while inactive"))
        plugin->reset (plugin);
}

clap_process_status ClapInstance::process (Block& block)
{
    // Activated with a maximum of 512, blocks of 1 to 512 frames pass, while 0 and 513 fail the
    // test and give CLAP_PROCESS_ERROR without a call.
    if (! expect (AudioThread::isCurrent(), "process", "off the audio thread") || ! expect (processing, "process", "while not processing")
        || ! expect (block.frames >= 1 && block.frames <= maxFrames, "process", "with a frame count outside the activated range"))
        return CLAP_PROCESS_ERROR;

    // CLAP's buffer holds a plain float**, hence the const_cast; the null after it is the 64-bit
    // data, so only 32-bit samples are offered.
    clap_audio_buffer input { const_cast<float**> (block.inputs), nullptr, block.channels, 0, block.inputConstantMask };
    // The constant mask starts at 0, no channel constant, so a set bit after the call came from
    // the plug-in.
    clap_audio_buffer output { const_cast<float**> (block.outputs), nullptr, block.channels, 0, 0 };
    clap_process data {};
    data.steady_time = block.steadyTime;
    data.frames_count = block.frames;
    data.transport = block.transport;
    data.audio_inputs = &input;
    data.audio_outputs = &output;
    data.audio_inputs_count = 1;
    data.audio_outputs_count = 1;
    // The plug-in gets a valid event list in both directions even if the block names none: an
    // empty one in, a discarding one out.
    data.in_events = (block.events != nullptr ? *block.events : noEvents()).list();
    data.out_events = block.outEvents != nullptr ? block.outEvents->open (block.frames) : &discarded;

    const auto status = plugin->process (plugin, &data);

    if (block.outEvents != nullptr)
        block.outEvents->close();
    block.outputConstantMask = output.constant_mask;
    return status;
}

void ClapInstance::flush (const InputEvents& events, OutputEvents* out)
{
    const auto* extension = params();
    // Without the params extension this returns silently. Otherwise active decides which thread is
    // right, as CLAP moves flush to the audio thread while the plug-in is active.
    if (extension == nullptr
        || ! expect (active ? AudioThread::isCurrent() : host.isMainThread(), "params.flush", active ? "off the audio thread while active" : "off the main thread while inactive"))
        return;
    extension->flush (plugin, events.list(), out != nullptr ? out->open (0) : &discarded);
    if (out != nullptr)
        out->close();
}

//==============================================================================
double ClapInstance::getValue (clap_id id) const
{
    double value = 0.0;
    const auto* extension = params();
    // The thread is checked first, so a wrong thread is reported even if the plug-in has no
    // parameters. NaN equals nothing, so a plain equality check on a failed read fails as well.
    if (! expect (host.isMainThread(), "params.get_value", "off the main thread") || extension == nullptr || ! extension->get_value (plugin, id, &value))
        return std::numeric_limits<double>::quiet_NaN();
    return value;
}

std::vector<clap_param_info> ClapInstance::getInfos() const
{
    std::vector<clap_param_info> infos;
    if (const auto* extension = params())
        for (uint32_t i = 0; i < extension->count (plugin); ++i)
        {
            clap_param_info info {};
            // Entries the plug-in refuses are left out, so a position in the result need not be
            // the plug-in's own parameter index.
            if (extension->get_info (plugin, i, &info))
                infos.push_back (info);
        }
    return infos;
}

std::optional<clap_param_info> ClapInstance::getInfo (clap_id id) const
{
    // Asks the plug-in for the whole list at each call and returns a copy of the first match.
    for (const auto& info : getInfos())
        if (info.id == id)
            return info;
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> ClapInstance::save (size_t maxChunk) const
{
    const auto* extension = state();
    if (! expect (host.isMainThread(), "state.save", "off the main thread") || extension == nullptr)
        return std::nullopt;

    std::vector<uint8_t> bytes;
    Writer writer { bytes, maxChunk };
    // A lambda without captures converts to the C function pointer the stream needs; its data
    // therefore comes through ctx.
    const clap_ostream stream { &writer, [] (const clap_ostream* s, const void* data, uint64_t size) -> int64_t
                                {
                                    auto& w = *static_cast<Writer*> (s->ctx);
                                    // A short write is allowed, and the plug-in must offer the
                                    // rest again. With maxChunk 4, ten bytes go through as 4, 4
                                    // and 2.
                                    const auto count = (size_t) std::min<uint64_t> (size, w.maxChunk);
                                    const auto* from = static_cast<const uint8_t*> (data);
                                    w.bytes.insert (w.bytes.end(), from, from + count);
                                    return (int64_t) count;
                                } };
    // Bytes written before a failure are dropped. A successful save of nothing gives an empty
    // vector instead, which is not nullopt.
    if (! extension->save (plugin, &stream))
        return std::nullopt;
    return bytes;
}

bool ClapInstance::load (const std::vector<uint8_t>& bytes, size_t maxChunk) const
{
    const auto* extension = state();
    if (! expect (host.isMainThread(), "state.load", "off the main thread") || extension == nullptr)
        return false;

    Reader reader { bytes, 0, maxChunk };
    const clap_istream stream { &reader, [] (const clap_istream* s, void* data, uint64_t size) -> int64_t
                                {
                                    auto& r = *static_cast<Reader*> (s->ctx);
                                    // The least of what is asked for, the chunk limit and what is
                                    // left. Five bytes with maxChunk 2 are read as 2, 2 and 1,
                                    // then 0, which tells the plug-in the stream has ended.
                                    const auto count = (size_t) std::min<uint64_t> ({ size, (uint64_t) r.maxChunk, (uint64_t) (r.bytes.size() - r.position) });
                                    // An empty vector's data() may be null, which memcpy does not
                                    // allow even for zero bytes.
                                    if (count > 0)
                                        std::memcpy (data, r.bytes.data() + r.position, count);
                                    r.position += count;
                                    return (int64_t) count;
                                } };
    return extension->load (plugin, &stream);
}
