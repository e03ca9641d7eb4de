#pragma once

#include "AudioThread.h"
#include "ClapInstance.h"
#include "ClapModule.h"
#include "StrictHost.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

/** What every test of this program shares: the module loaded afresh, hosts and instances made
    as a strict host makes them, the host's main loop and audio thread, and rendering. A test
    fails when the plug-in logs an error or misbehaviour (unless the test allows that severity)
    or calls the host against CLAP's rules.
*/
class ClapTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    ClapModule& getModule() { return *module; }

    /** A new host with these options and the plug-in made and initialised with it; fails the
        test (and gives nullptr) without one. */
    std::unique_ptr<ClapInstance> makeInstance();
    std::unique_ptr<ClapInstance> makeInstance (const StrictHost::Options&, bool createOnWorkerThread = false);
    /** An instance made as makeInstance() makes it, active at this rate. */
    std::unique_ptr<ClapInstance> makeActive (double sampleRate = 48000.0, uint32_t maxFrames = 4096);

    /** The test expects the plug-in to log messages of this severity. */
    void allowLogged (clap_log_severity severity) { allowed.insert (severity); }

    /** The host's main loop over every host of the test: for a time, or until done() (false
        when the time ran out first). */
    void runMainLoop (int milliseconds);
    bool runMainLoopUntil (const std::function<bool()>& done, int timeoutMilliseconds);

    struct Rendered
    {
        juce::AudioBuffer<float> audio;
        std::vector<clap_process_status> statuses;
        std::vector<uint64_t> constantMasks;
    };
    using EventsForBlock = std::function<void (int block, InputEvents&)>;

    /** The input through the instance in place, on the audio thread, in blocks whose sizes
        repeat the pattern; processing starts first if it has not. */
    Rendered render (ClapInstance&, const juce::AudioBuffer<float>& input, const std::vector<int>& blockSizes, const EventsForBlock& = {});

    /** An instance's own parameter value set as a host sets it while inactive: params.flush. */
    static void setInactive (ClapInstance&, clap_id, double value);

    /** Selects the audio-ports-config entry of this many channels in and out; false without one. */
    static bool selectChannels (ClapInstance&, uint32_t channels);

    AudioThread audio;

private:
    std::unique_ptr<ClapModule> module;
    std::vector<std::unique_ptr<StrictHost>> hosts;
    std::set<clap_log_severity> allowed;
};

/** Fails unless both states were saved and hold the same bytes, saying where they part. */
::testing::AssertionResult sameState (const std::optional<std::vector<uint8_t>>&, const std::optional<std::vector<uint8_t>>&);

/** The test needs a window of its own, and for some input as a user makes it. */
#define CLAP_REQUIRE_WINDOWS()   \
    if (! HostWindow::canOpen()) \
    GTEST_SKIP() << "no display to open windows on"
#define CLAP_REQUIRE_INPUT()          \
    CLAP_REQUIRE_WINDOWS();           \
    if (! HostWindow::canMakeInput()) \
    GTEST_SKIP() << "no xdotool to make input with"
