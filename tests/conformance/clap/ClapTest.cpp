/*
 * Sets up and tears down what each test shares, and plays the host's main loop and audio rendering
 * for it. makeInstance() adds a host to hosts for each plug-in; the main loop serves them all, and
 * TearDown() turns their complaints into failures. Hosts go before the module, and a test's
 * instances must be gone before either, because their destructors still use both.
 */
#include "ClapTest.h"

#include "HostWindow.h"
#include "InterfaceChecks.h"

#include <chrono>
#include <thread>

void ClapTest::SetUp()
{
    module = std::make_unique<ClapModule> (ClapModule::getPluginPath());
    // A fatal failure here makes GoogleTest skip the test body, but TearDown() still runs.
    ASSERT_TRUE (module->isReady()) << module->getError();
}

void ClapTest::TearDown()
{
    // Instances held as locals of the test body are already destroyed, so complaints from their
    // closing are counted too.
    for (const auto& host : hosts)
        for (const auto& complaint : host->getComplaints (allowed))
            ADD_FAILURE() << complaint;
    hosts.clear();
    module.reset();
}

std::unique_ptr<ClapInstance> ClapTest::makeInstance()
{
    return makeInstance (StrictHost::Options());
}

std::unique_ptr<ClapInstance> ClapTest::makeInstance (const StrictHost::Options& options, bool createOnWorkerThread)
{
    if (module == nullptr || ! module->isReady())
    {
        ADD_FAILURE() << "no module loaded";
        return nullptr;
    }
    // Held by pointer, so the host keeps its address when the vector grows and the instance's
    // reference stays valid. It stays in the list even if creation fails, so its complaints are
    // still read.
    hosts.push_back (std::make_unique<StrictHost> (options));
    std::string error;
    auto instance = ClapInstance::create (*module, *hosts.back(), audio, error, createOnWorkerThread);
    if (instance == nullptr)
        ADD_FAILURE() << error;
    return instance;
}

std::unique_ptr<ClapInstance> ClapTest::makeActive (double sampleRate, uint32_t maxFrames)
{
    auto instance = makeInstance();
    if (instance != nullptr && ! instance->activate (sampleRate, 1, maxFrames))
    {
        ADD_FAILURE() << "activate (" << sampleRate << ", 1, " << maxFrames << ") answered false";
        return nullptr;
    }
    return instance;
}

void ClapTest::runMainLoop (int milliseconds)
{
    runMainLoopUntil ([]
                      { return false; },
                      milliseconds);
}

bool ClapTest::runMainLoopUntil (const std::function<bool()>& done, int timeoutMilliseconds)
{
    // The steady clock does not jump when the system time is set.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMilliseconds);
    for (;;)
    {
        // Work comes before the check, and the check before the deadline, so even a timeout of 0
        // gives one full pass and a condition met in the last pass counts.
        HostWindow::dispatchMessages();
        for (const auto& host : hosts)
            host->runMainThreadWork();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
}

ClapTest::Rendered ClapTest::render (ClapInstance& instance, const juce::AudioBuffer<float>& input, const std::vector<int>& blockSizes, const EventsForBlock& eventsFor)
{
    Rendered result;
    // Rendering overwrites this copy in place; the caller's input stays as it was.
    result.audio.makeCopyOf (input);

    // Everything that allocates happens here, on the main thread, before the audio thread runs.
    const auto spans = InterfaceChecks::splitIntoBlocks (input.getNumSamples(), blockSizes);
    std::vector<InputEvents> events (spans.size());
    if (eventsFor)
        for (size_t i = 0; i < spans.size(); ++i)
            eventsFor ((int) i, events[i]);
    // Reserved so that the push_backs on the audio thread do not allocate.
    result.statuses.reserve (spans.size());
    result.constantMasks.reserve (spans.size());

    // Capturing by reference works because run() returns only after the function has finished.
    audio.run ([&]
               {
                   // If processing cannot start, statuses stays empty and the audio is still the
                   // unprocessed input, so a test should look at the statuses as well.
                   if (! instance.isProcessing() && ! instance.startProcessing())
                       return;
                   float* channels[8] {};
                   for (size_t i = 0; i < spans.size(); ++i)
                   {
                       // The pointers move with the block: for a span starting at 512 they point
                       // 512 samples into each channel.
                       for (int ch = 0; ch < juce::jmin (8, result.audio.getNumChannels()); ++ch)
                           channels[ch] = result.audio.getWritePointer (ch, spans[i].start);
                       ClapInstance::Block block;
                       block.inputs = block.outputs = channels;
                       block.channels = (uint32_t) result.audio.getNumChannels();
                       block.frames = (uint32_t) spans[i].length;
                       block.events = &events[i];
                       // A block longer than the activated maximum is refused by process(); its
                       // error status is stored and the loop goes on.
                       result.statuses.push_back (instance.process (block));
                       result.constantMasks.push_back (block.outputConstantMask);
                   } });
    return result;
}

void ClapTest::setInactive (ClapInstance& instance, clap_id id, double value)
{
    InputEvents events;
    // Time 0, as a flush has no frames to place an event in.
    events.value (0, id, value);
    instance.flush (events);
}

bool ClapTest::selectChannels (ClapInstance& instance, uint32_t channels)
{
    const auto* configs = instance.extension<clap_plugin_audio_ports_config> (CLAP_EXT_AUDIO_PORTS_CONFIG);
    if (configs == nullptr)
        return false;
    for (uint32_t i = 0; i < configs->count (&instance.get()); ++i)
    {
        clap_audio_ports_config config {};
        // The first entry with this count on both sides is taken, so 1 in and 2 out matches
        // neither 1 nor 2. CLAP allows select only while the plug-in is deactivated.
        if (configs->get (&instance.get(), i, &config) && config.main_input_channel_count == channels && config.main_output_channel_count == channels)
            return configs->select (&instance.get(), config.id);
    }
    return false;
}

::testing::AssertionResult sameState (const std::optional<std::vector<uint8_t>>& a, const std::optional<std::vector<uint8_t>>& b)
{
    return InterfaceChecks::sameState (a, b, "state.save answered false");
}
