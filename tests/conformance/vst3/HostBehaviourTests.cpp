// What hosts do that the format's rules do not foresee, or forbid, and that must neither crash
// nor glitch: process() before activation, after it, while another thread activates or
// arranges; blocks longer than set up; parameter changes without audio; shared buffers; mode,
// rate and activation changes; a component terminated while active. Those that can bring a
// plug-in down run in a child process (DISABLED_ChildScenario.*).
#include "ChildScenario.h"
#include "Signals.h"
#include "Vst3Test.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace Steinberg;

namespace
{
class HostBehaviours : public Vst3Test
{
};

/** Blocks of noise straight through process() on the calling thread, from buffers made once;
    the output of each is checked for NaN, infinity and subnormals. */
class DirectBlocks
{
public:
    explicit DirectBlocks (int framesIn)
        : frames (framesIn), input (Signals::makeNoise (2, framesIn, 7)), output (2, framesIn) {}

    ::testing::AssertionResult process (Vst3Instance& instance, int blocks)
    {
        float* ins[] = { input.getWritePointer (0), input.getWritePointer (1) };
        float* outs[] = { output.getWritePointer (0), output.getWritePointer (1) };
        for (int i = 0; i < blocks; ++i)
        {
            output.clear();
            Vst3Instance::Block block;
            block.inputs = ins;
            block.outputs = outs;
            block.frames = frames;
            instance.process (block);
            if (auto clean = Signals::onlyNormalSamples (output); ! clean)
                return clean << " in block " << i;
        }
        return ::testing::AssertionSuccess();
    }

private:
    int frames;
    juce::AudioBuffer<float> input, output;
};

::testing::AssertionResult processDirectly (Vst3Instance& instance, int blocks, int frames)
{
    return DirectBlocks (frames).process (instance, blocks);
}

/** The audio thread processing without pause while the test's thread does something else. */
class Running
{
public:
    Running (Vst3Instance& instanceIn)
        : instance (instanceIn), thread ([this]
                                         { run(); })
    {
        while (blocks.load() == 0)
            std::this_thread::yield();
    }

    ~Running() { stop(); }

    /** The host's thread doing the step again and again for half a second, as fast as it can,
        while the audio thread processes: clean output from every block. */
    static ::testing::AssertionResult whileTheHostRepeats (Vst3Instance& instance, const std::function<void (int)>& step)
    {
        Running running (instance);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (500);
        for (int i = 0; std::chrono::steady_clock::now() < end; ++i)
            step (i);
        const auto blocks = running.getBlocks();
        auto clean = running.stop();
        return clean ? (blocks > 0 ? clean : ::testing::AssertionFailure() << "no block processed") : clean;
    }

    ::testing::AssertionResult stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
        return clean;
    }
    int getBlocks() const noexcept { return blocks.load(); }

private:
    void run()
    {
        DirectBlocks direct (64);
        while (running)
        {
            if (clean)
                clean = direct.process (instance, 1);
            ++blocks;
        }
    }

    Vst3Instance& instance;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    ::testing::AssertionResult clean = ::testing::AssertionSuccess();
    std::thread thread;
};
} // namespace

// Some hosts send blocks before activating (while loading a project, on a bounce): the plug-in
// outlives them with clean output, and works once activated.
TEST_F (HostBehaviours, ProcessBeforeSetActive)
{
    EXPECT_TRUE (ChildScenario::runInChild ("ProcessBeforeSetActive"));
}

TEST_F (DISABLED_ChildScenario, ProcessBeforeSetActive)
{
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    ASSERT_EQ (instance->setup (48000.0, 512), kResultOk);
    EXPECT_TRUE (processDirectly (*instance, 20, 512));
    ASSERT_EQ (instance->setActive (true), kResultOk);
    EXPECT_TRUE (Signals::onlyNormalSamples (render (*instance, Signals::makeNoise (2, 4800, 1), { 480 }).audio));
}

TEST_F (HostBehaviours, ProcessAfterSetActiveFalse)
{
    EXPECT_TRUE (ChildScenario::runInChild ("ProcessAfterSetActiveFalse"));
}

TEST_F (DISABLED_ChildScenario, ProcessAfterSetActiveFalse)
{
    auto instance = makeActive (48000.0, 512);
    ASSERT_NE (instance, nullptr);
    render (*instance, Signals::makeNoise (2, 4800, 1), { 480 });
    stopProcessing (*instance);
    ASSERT_EQ (instance->setActive (false), kResultOk);
    EXPECT_TRUE (processDirectly (*instance, 20, 512));
}

// FL Studio's Patcher activates and deactivates from its own thread while its audio thread
// keeps calling process().
TEST_F (HostBehaviours, ProcessWhileAnotherThreadTogglesSetActive)
{
    EXPECT_TRUE (ChildScenario::runInChild ("ProcessWhileAnotherThreadTogglesSetActive"));
}

TEST_F (DISABLED_ChildScenario, ProcessWhileAnotherThreadTogglesSetActive)
{
    auto instance = makeActive (48000.0, 256);
    ASSERT_NE (instance, nullptr);
    EXPECT_TRUE (Running::whileTheHostRepeats (*instance, [&] (int)
                                               {
                                                    instance->setActive (false);
                                                    instance->setActive (true); }));
}

TEST_F (HostBehaviours, ProcessWhileAnotherThreadSetsBusArrangements)
{
    EXPECT_TRUE (ChildScenario::runInChild ("ProcessWhileAnotherThreadSetsBusArrangements"));
}

TEST_F (DISABLED_ChildScenario, ProcessWhileAnotherThreadSetsBusArrangements)
{
    auto instance = makeActive (48000.0, 256);
    ASSERT_NE (instance, nullptr);
    EXPECT_TRUE (Running::whileTheHostRepeats (*instance, [&] (int i)
                                               {
                                                    const auto arrangement = i % 2 == 0 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
                                                    instance->setActive (false);
                                                    instance->arrange (arrangement, arrangement);
                                                    instance->setActive (true); }));
}

// A block longer than the maximum given to setupProcessing is processed in parts or passed
// through, never written past: the output is one of those, and the memory around it intact.
TEST_F (HostBehaviours, BlocksLongerThanTheMaximum)
{
    EXPECT_TRUE (ChildScenario::runInChild ("BlocksLongerThanTheMaximum"));
}

TEST_F (DISABLED_ChildScenario, BlocksLongerThanTheMaximum)
{
    constexpr int maximum = 512, frames = 4096, guard = 256;
    constexpr float sentinel = 1234.5f;
    const auto input = Signals::makeNoise (2, frames, 2);
    auto reference = makeActive (48000.0, maximum);
    ASSERT_NE (reference, nullptr);
    const auto inParts = render (*reference, input, { maximum }).audio;

    auto instance = makeActive (48000.0, maximum);
    ASSERT_NE (instance, nullptr);
    juce::AudioBuffer<float> guarded (2, guard + frames + guard);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (guarded.getWritePointer (ch), sentinel, guarded.getNumSamples());
    auto source = input;
    audio.run ([&]
               {
                   instance->setProcessing (true);
                   float* ins[] = { source.getWritePointer (0), source.getWritePointer (1) };
                   float* outs[] = { guarded.getWritePointer (0, guard), guarded.getWritePointer (1, guard) };
                   Vst3Instance::Block block;
                   block.inputs = ins;
                   block.outputs = outs;
                   block.frames = frames;
                   instance->process (block); });
    for (int ch = 0; ch < 2; ++ch)
        for (const auto start : { 0, guard + frames })
            for (int i = start; i < start + guard; ++i)
                ASSERT_EQ (guarded.getSample (ch, i), sentinel) << "written past the block at " << i - guard << " on channel " << ch;
    juce::AudioBuffer<float> output (2, frames);
    for (int ch = 0; ch < 2; ++ch)
        output.copyFrom (ch, 0, guarded, ch, guard, frames);
    EXPECT_TRUE (Signals::identical (output, inParts) || Signals::identical (output, input)) << "neither processed in parts nor passed through";
}

// A host that flushes parameters sends a block of no frames and no buffers: the changes count.
TEST_F (HostBehaviours, ZeroFramesWithoutBuffersCarryParameterChanges)
{
    EXPECT_TRUE (ChildScenario::runInChild ("ZeroFramesWithoutBuffersCarryParameterChanges"));
}

TEST_F (DISABLED_ChildScenario, ZeroFramesWithoutBuffersCarryParameterChanges)
{
    const auto input = Signals::makeNoise (2, 9600, 3);
    auto given = makeActive();
    ASSERT_NE (given, nullptr);
    const auto expected = render (*given, input, { 480 }, [&] (int block, int, int, ParameterChanges& changes)
                                  {
                                      if (block == 0)
                                          changes.add (given->intensidad, 0, 0.9).add (given->apertura, 0, 0.1); })
                              .audio;

    for (const auto withBuses : { true, false })
    {
        SCOPED_TRACE (withBuses ? "buses of null channel pointers" : "no buses");
        auto instance = makeActive();
        ASSERT_NE (instance, nullptr);
        auto changes = Vst3::Ref<ParameterChanges>::adopt (new ParameterChanges());
        changes->add (instance->intensidad, 0, 0.9).add (instance->apertura, 0, 0.1);
        float* none[] = { nullptr, nullptr };
        audio.run ([&]
                   {
                       instance->setProcessing (true);
                       Vst3Instance::Block block;
                       block.inputs = none;
                       block.outputs = none;
                       block.frames = 0;
                       block.withBuses = withBuses;
                       block.changes = changes.get();
                       instance->process (block); });
        EXPECT_TRUE (Signals::identical (render (*instance, input, { 480 }).audio, expected));
    }
}

// In place (the output buffers are the input's) sounds as apart, and apart the input stays
// as the host gave it.
TEST_F (HostBehaviours, InputAndOutputSharingMemory)
{
    const auto input = Signals::makeNoise (2, 24000, 4);
    const auto expected = renderOfANewInstance (input);
    auto inPlace = makeActive();
    ASSERT_NE (inPlace, nullptr);
    RenderOptions options;
    options.inPlace = true;
    EXPECT_TRUE (Signals::identical (render (*inPlace, input, { 480 }, {}, options).audio, expected));
}

// A bounce switches to offline processing and back: the sound does not change with the mode.
TEST_F (HostBehaviours, OfflineToRealtimeAndBack)
{
    const auto input = Signals::makeNoise (2, 9600, 5);
    const auto expected = renderOfANewInstance (input);

    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    for (const auto mode : { Vst::kOffline, Vst::kRealtime, Vst::kOffline, Vst::kRealtime })
    {
        SCOPED_TRACE (mode == Vst::kOffline ? "offline" : "realtime");
        ASSERT_EQ (instance->setup (48000.0, 4096, mode), kResultOk);
        ASSERT_EQ (instance->setActive (true), kResultOk);
        RenderOptions options;
        options.mode = mode;
        EXPECT_TRUE (Signals::identical (render (*instance, input, { 480 }, {}, options).audio, expected));
        stopProcessing (*instance);
        instance->setActive (false);
    }
}

// Another rate set while inactive: the instance sounds as a new one set up at that rate.
TEST_F (HostBehaviours, AnotherRateWhileInactive)
{
    const auto input = Signals::makeNoise (2, 19200, 6);
    auto instance = makeActive (44100.0);
    ASSERT_NE (instance, nullptr);
    render (*instance, input, { 441 });
    stopProcessing (*instance);
    instance->setActive (false);
    ASSERT_EQ (instance->setup (96000.0, 4096), kResultOk);
    ASSERT_EQ (instance->setActive (true), kResultOk);
    EXPECT_TRUE (Signals::identical (render (*instance, input, { 960 }).audio, renderOfANewInstance (input, 960, 96000.0)));
}

// setActive (true) twice, and (false) twice: nothing breaks, and the instance sounds as new.
TEST_F (HostBehaviours, SetActiveTwice)
{
    const auto input = Signals::makeNoise (2, 9600, 8);
    auto instance = makeActive();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->setActive (true), kResultOk);
    const auto expected = renderOfANewInstance (input);
    EXPECT_TRUE (Signals::identical (render (*instance, input, { 480 }).audio, expected));
    stopProcessing (*instance);
    EXPECT_EQ (instance->setActive (false), kResultOk);
    EXPECT_EQ (instance->setActive (false), kResultOk);
    ASSERT_EQ (instance->setActive (true), kResultOk);
    EXPECT_TRUE (Signals::identical (render (*instance, input, { 480 }).audio, expected));
}

// A host closing in a hurry terminates the component while it is active and processing.
TEST_F (HostBehaviours, TerminateWhileActive)
{
    EXPECT_TRUE (ChildScenario::runInChild ("TerminateWhileActive"));
}

TEST_F (DISABLED_ChildScenario, TerminateWhileActive)
{
    auto instance = makeActive();
    ASSERT_NE (instance, nullptr);
    render (*instance, Signals::makeNoise (2, 4800, 9), { 480 });
    instance->terminateComponentNow();
    instance.reset();
    auto another = makeActive();
    ASSERT_NE (another, nullptr);
    EXPECT_TRUE (Signals::onlyNormalSamples (render (*another, Signals::makeNoise (2, 4800, 9), { 480 }).audio));
}

// A host that stops and starts again (transport, a loop's jump) plays no old audio.
TEST_F (HostBehaviours, SetProcessingOffAndOnPlaysNoOldAudio)
{
    auto instance = makeActive();
    ASSERT_NE (instance, nullptr);
    setValues (*instance, { { instance->intensidad, 1.0 }, { instance->apertura, 1.0 } });
    render (*instance, Signals::makeNoise (2, 9600, 10), { 480 });
    audio.run ([&]
               {
                   instance->setProcessing (false);
                   instance->setProcessing (true); });
    EXPECT_TRUE (Signals::silentFrom (render (*instance, Signals::silence (2, 4800), { 480 }).audio, 0));
}
