// Audio at every rate and block size a host may choose: clean samples, silence after the tail,
// and the input itself once bypassed.
#include "ConformanceAudio.h"

using namespace ConformanceAudio;

namespace
{
const double sampleRates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
const int blockSizes[] = { 1, 2, 17, 64, 512, 1024, 4096 };

// Block sizes as hosts send them after preparing for 1024: smaller blocks, odd sizes, the full one.
const std::vector<int> changingSizes { 1024, 17, 1, 512, 1000, 3, 64, 1023, 256 };

/** Noise, then silence for the tail and as long again; the output must be clean throughout and
    exactly silent once the tail has passed. */
void expectCleanAndSilentAfterTail (double sampleRate, int preparedSize, const std::vector<int>& pattern)
{
    auto instance = makePrepared (sampleRate, preparedSize);
    ASSERT_NE (instance, nullptr);
    // The LV2 host reports no tail; the plug-in's is 50 ms in every format.
    const auto tailFrames = (int) std::ceil (juce::jmax (instance->getTailLengthSeconds(), 0.05) * sampleRate);
    const auto noiseFrames = (int) (0.1 * sampleRate);

    auto audio = makeNoise (2, noiseFrames + 2 * tailFrames + 1, (juce::int64) sampleRate + preparedSize);
    for (int ch = 0; ch < 2; ++ch)
        audio.clear (ch, noiseFrames, audio.getNumSamples() - noiseFrames);

    processInBlocks (*instance, audio, pattern);
    EXPECT_TRUE (onlyNormalSamples (audio));
    EXPECT_GT (audio.getMagnitude (0, noiseFrames), 0.01f);
    EXPECT_TRUE (silentFrom (audio, noiseFrames + tailFrames));
    instance->releaseResources();
}
} // namespace

TEST (Audio, EveryRateAndBlockSizeGivesCleanSamplesAndSilenceAfterTheTail)
{
    CONFORMANCE_REQUIRE_PLUGIN();
    for (const auto rate : sampleRates)
        for (const auto size : blockSizes)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, blocks of " + juce::String (size));
            expectCleanAndSilentAfterTail (rate, size, { size });
        }
}

TEST (Audio, BlocksShorterThanPreparedAndChangingSize)
{
    CONFORMANCE_REQUIRE_PLUGIN();
    for (const auto rate : sampleRates)
    {
        SCOPED_TRACE (juce::String (rate) + " Hz, prepared for 1024");
        expectCleanAndSilentAfterTail (rate, 1024, changingSizes);
    }
}

TEST (Audio, PreparingAgainAtAnotherRateKeepsWorking)
{
    CONFORMANCE_REQUIRE_PLUGIN();
    auto instance = makePrepared (44100.0, 512);
    ASSERT_NE (instance, nullptr);
    for (const auto rate : { 192000.0, 44100.0, 96000.0, 48000.0 })
    {
        SCOPED_TRACE (juce::String (rate) + " Hz");
        instance->releaseResources();
        instance->prepareToPlay (rate, 4096);
        auto audio = makeNoise (2, 8192, 5);
        processInBlocks (*instance, audio, { 4096, 100 });
        EXPECT_TRUE (onlyNormalSamples (audio));
    }
}

TEST (Audio, BypassGivesTheInputAfterItsCrossfade)
{
    CONFORMANCE_REQUIRE_PLUGIN();
    for (const auto rate : { 44100.0, 96000.0 })
    {
        auto instance = makePrepared (rate, 256);
        ASSERT_NE (instance, nullptr);

        // The plug-in's own bypass, and the one the host may add beside it.
        std::vector<juce::AudioProcessorParameter*> bypasses { findParameter (*instance, "Bypass") };
        if (auto* hostBypass = instance->getBypassParameter(); hostBypass != nullptr && hostBypass != bypasses.front())
            bypasses.push_back (hostBypass);
        ASSERT_NE (bypasses.front(), nullptr);

        for (auto* bypass : bypasses)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + (bypass == instance->getBypassParameter() ? "host's bypass" : "the plug-in's Bypass"));
            findParameter (*instance, "Intensidad")->setValueNotifyingHost (1.0f);
            auto warmUp = makeNoise (2, (int) rate / 10, 21);
            processInBlocks (*instance, warmUp, { 256 });

            bypass->setValueNotifyingHost (1.0f);
            const auto input = makeNoise (2, (int) rate / 5, 22);
            auto output = input;
            processInBlocks (*instance, output, { 256 });

            // The crossfade takes 20 ms; from 25 ms on the output is the input, bit for bit.
            const auto settled = (int) (0.025 * rate);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = settled; i < input.getNumSamples(); ++i)
                    ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << "frame " << i << " of channel " << ch;
            if (bypass != instance->getBypassParameter())
            {
                EXPECT_NE (firstDifference (input, output), -1) << "the crossfade is missing: bypass jumped";
            }

            bypass->setValueNotifyingHost (0.0f);
            auto after = makeNoise (2, (int) rate / 5, 23);
            const auto unprocessed = after;
            processInBlocks (*instance, after, { 256 });
            EXPECT_TRUE (onlyNormalSamples (after));
            EXPECT_NE (firstDifference (after, unprocessed), -1) << "still bypassed";
        }
    }
}
