// What the audio thread does inside the process call. The plug-in side may neither allocate, free
// nor lock. The framework's own LV2 wrapper (JUCE 7.0.5) locks, which is reported and allowed
// exactly, so that anything more (ours) fails: it holds the processor's callback lock for each
// block, and tells the parameter's listeners of each value a host sets, which locks twice (the
// parameter's listener list and the value tree state's). Our VST3 and CLAP wrappers set values
// without the listeners' locks on the audio thread: nothing at all.
#include "CallCounter.h"
#include "ConformanceAudio.h"

#include <iostream>
#include <thread>

using namespace ConformanceAudio;

namespace
{
struct Totals
{
    int blocks = 0;
    CallCounter::Counts counts;
};

/** Processes blocks on an audio thread of its own, counting its calls in every block after
    the first (which meets what a thread does once, such as the first use of a module's thread
    storage); changeEvery > 0 sets a new parameter value before every so many blocks. */
Totals countOnAudioThread (juce::AudioPluginInstance& instance, int blocks, int changeEvery)
{
    Totals totals;
    std::thread audio ([&]
                       {
                           auto noise = makeNoise (2, 512, 81);
                           juce::AudioBuffer<float> buffer (2, 512);
                           juce::MidiBuffer midi;
                           auto* intensity = findParameter (instance, "Intensidad");
                           CallCounter counter;
                           for (int block = 0; block <= blocks; ++block)
                           {
                               buffer.makeCopyOf (noise, true);
                               if (changeEvery > 0 && block % changeEvery == 0 && intensity != nullptr)
                                   intensity->setValueNotifyingHost ((float) (block / changeEvery % 9 + 1) / 10.0f);
                               if (block > 0)
                                   counter.start();
                               instance.processBlock (buffer, midi);
                               if (block > 0)
                               {
                                   const auto counts = counter.stop();
                                   totals.counts.allocations += counts.allocations;
                                   totals.counts.frees += counts.frees;
                                   totals.counts.locks += counts.locks;
                                   ++totals.blocks;
                               }
                           } });
    audio.join();
    return totals;
}

void report (const char* what, const Totals& totals)
{
    const auto format = PluginUnderTest::get().getFormatName();
    std::cout << "realtime " << format << " (" << what << "): " << totals.blocks << " blocks, " << totals.counts.allocations << " allocations, "
              << totals.counts.frees << " frees, " << totals.counts.locks << " locks" << std::endl;
    const std::string prefix = std::string ("realtime_") + what + "_";
    ::testing::Test::RecordProperty (prefix + "blocks", totals.blocks);
    ::testing::Test::RecordProperty (prefix + "allocations", totals.counts.allocations);
    ::testing::Test::RecordProperty (prefix + "frees", totals.counts.frees);
    ::testing::Test::RecordProperty (prefix + "locks", totals.counts.locks);
}
} // namespace

TEST (Realtime, ProcessingNeitherAllocatesNorFrees)
{
    CONFORMANCE_REQUIRE_PLUGIN();
    if (! CallCounter::isAvailable())
        GTEST_SKIP() << "calls are counted only in glibc builds without sanitizers";

    for (const auto rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (juce::String (rate) + " Hz");
        auto instance = makePrepared (rate, 512);
        ASSERT_NE (instance, nullptr);
        const auto steady = countOnAudioThread (*instance, 200, 0);
        const auto automated = countOnAudioThread (*instance, 200, 4);
        if (rate == 44100.0)
        {
            report ("steady", steady);
            report ("automated", automated);
        }

        const auto format = PluginUnderTest::get().getFormat();
        const auto callbackLocks = format == PluginUnderTest::Format::lv2 ? 1 : 0;
        const auto listenerLocks = format == PluginUnderTest::Format::lv2 ? 2 : 0;
        const auto changes = automated.blocks / 4; // a new value before every fourth block
        for (const auto* run : { &steady, &automated })
        {
            SCOPED_TRACE (run == &steady ? "steady" : "automated");
            EXPECT_EQ (run->counts.allocations, 0);
            EXPECT_EQ (run->counts.frees, 0);
        }
        EXPECT_EQ (steady.counts.locks, callbackLocks * steady.blocks);
        EXPECT_EQ (automated.counts.locks, callbackLocks * automated.blocks + listenerLocks * changes);
    }
}
