// What the audio thread does inside the process call: no heap allocation or free in any format.
// The framework's VST3 and LV2 wrappers take a callback lock per block, which is reported; the
// CLAP takes none in blocks without parameter changes.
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
    the first; changeEvery > 0 sets a parameter before every so many blocks. */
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
                                   intensity->setValueNotifyingHost ((float) (block % 10) / 10.0f);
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
                           }
                       });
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

TEST (Realtime, TheCounterSeesAllocationsFreesAndLocks)
{
    if (! CallCounter::isAvailable())
        GTEST_SKIP() << "calls are counted only in glibc builds without sanitizers";
    const auto counts = CallCounter::countKnownCalls();
    EXPECT_GE (counts.allocations, 2);
    EXPECT_GE (counts.frees, 2);
    EXPECT_GE (counts.locks, 1);
}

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

        EXPECT_EQ (steady.counts.allocations, 0);
        EXPECT_EQ (steady.counts.frees, 0);
        EXPECT_EQ (automated.counts.allocations, 0);
        EXPECT_EQ (automated.counts.frees, 0);

        // Our CLAP wrapper has no callback lock; the framework's VST3 and LV2 ones do.
        if (PluginUnderTest::get().getFormat() == PluginUnderTest::Format::clap)
        {
            EXPECT_EQ (steady.counts.locks, 0);
        }
    }
}
