// The output meters: correlation, signal presence with its hold, the stereo flag, and
// recovery from non-finite output.
#include <gtest/gtest.h>

#include "ProcessingHelpers.h"
#include "ReferenceWidener.h"

using namespace ProcessingHelpers;

namespace
{
// With "bypass" set before prepareToPlay the output is the input, sample for sample.
std::unique_ptr<MarluneAudioProcessor> makeBypassed (double sampleRate)
{
    auto processor = std::make_unique<MarluneAudioProcessor>();
    setParameters (*processor, 1.0f, 1.0f, true);
    processor->prepareToPlay (sampleRate, 512);
    return processor;
}

// The second channel is the first one scaled, replacing its own noise, so the sign of the factor
// fixes the ideal correlation: 1 gives +1 and -1 gives -1.
juce::AudioBuffer<float> noisePair (int numSamples, float rightFactor, juce::int64 seed)
{
    auto buffer = makeNoise (2, numSamples, seed);
    buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);
    buffer.applyGain (1, 0, numSamples, rightFactor);
    return buffer;
}
} // namespace

TEST (Meter, CorrelationFollowsWithAThreeTenthsSecondTimeConstant)
{
    struct Case
    {
        const char* name;
        // The sign is the value the correlation approaches; the time constant decides how near it
        // has come.
        float rightFactor, sign;
    };
    const Case cases[] = { { "identical channels", 1.0f, 1.0f }, { "opposite channels", -1.0f, -1.0f } };

    for (const auto rate : { 44100.0, 96000.0 })
    {
        for (const auto& c : cases)
        {
            // A new processor for each case, so that the meter climbs from 0 and not from the
            // previous case's reading.
            auto processor = makeBypassed (rate);
            // 13230 samples at 44.1 kHz and 28800 at 96 kHz: the same time at both rates, so one
            // expected curve fits both.
            const auto tau = (int) (0.3 * rate);
            auto signal = noisePair (5 * tau, c.rightFactor, 17);

            processRange (*processor, signal, 0, tau);
            // After one time constant the reading has covered 1 - 1/e of the way, about 0.632.
            EXPECT_NEAR (processor->getCorrelation(), c.sign * (1.0f - std::exp (-1.0f)), 0.01f) << c.name << " at " << rate;
            // Continues where the first range ended. The total is now five time constants, for
            // about 0.993.
            processRange (*processor, signal, tau, 4 * tau);
            EXPECT_NEAR (processor->getCorrelation(), c.sign * (1.0f - std::exp (-5.0f)), 0.005f) << c.name << " at " << rate;
            EXPECT_TRUE (processor->isSignalPresent());
        }
    }

    // Unrelated channels settle near 0.
    auto processor = makeBypassed (44100.0);
    auto signal = makeNoise (2, 88200, 23);
    processRange (*processor, signal, 0, signal.getNumSamples());
    // The tolerance is wide because an average over a limited time of random noise keeps wandering
    // around 0.
    EXPECT_NEAR (processor->getCorrelation(), 0.0f, 0.1f);
}

TEST (Meter, SilenceClearsTheSignalFlagOnlyAfterTheHold)
{
    // The hold is 0.3 seconds in samples: 0.3 x 44100 = 13230 and 0.3 x 48000 = 14400.
    const std::pair<double, int> holds[] = { { 44100.0, 13230 }, { 48000.0, 14400 } };

    for (const auto& [rate, hold] : holds)
    {
        auto processor = makeBypassed (rate);
        juce::AudioBuffer<float> signal (2, 4 * (int) rate);
        signal.clear();
        signal.setSample (0, 0, 1.0f);
        signal.setSample (1, 0, 1.0f);

        // A single full-scale sample sets the flag at once.
        processRange (*processor, signal, 0, 1);
        ASSERT_TRUE (processor->isSignalPresent()) << rate;

        // Where the averaged power falls to the threshold depends on the float arithmetic;
        // the reference meter, fed the same output, says at which sample.
        ReferenceWidener reference (rate);
        // The same settings as makeBypassed uses. The processor's output then equals its input, so
        // the loop can feed the reference the impulse and zeros directly.
        reference.jumpTo (1.0f, 1.0f, true);
        // Stays -1 until the power first reaches the threshold, which is what ends the loop.
        int quietFrom = -1;
        for (int i = 0; i < signal.getNumSamples() && quietFrom < 0; ++i)
        {
            auto l = i == 0 ? 1.0f : 0.0f, r = l;
            reference.process (l, r);
            // The power is a squared level, so the level threshold of 0.001 is squared as well.
            if (reference.power <= 0.001f * 0.001f)
                quietFrom = i;
        }
        ASSERT_GT (quietFrom, 0);
        // The checks below reach index quietFrom + hold, and the last range needs samples after
        // it.
        ASSERT_LT (quietFrom + hold + 1, signal.getNumSamples());

        // Still lit after `hold` quiet samples; out after one more.
        processRange (*processor, signal, 1, quietFrom + hold - 1);
        EXPECT_TRUE (processor->isSignalPresent()) << rate;
        processRange (*processor, signal, quietFrom + hold, 1);
        EXPECT_FALSE (processor->isSignalPresent()) << rate;

        // And it stays out through long silence, then lights again at the next sound.
        processRange (*processor, signal, quietFrom + hold + 1, signal.getNumSamples() - quietFrom - hold - 1);
        EXPECT_FALSE (processor->isSignalPresent()) << rate;
        EXPECT_NEAR (processor->getCorrelation(), 0.0f, 1e-3f) << rate;

        // Only the one-sample stereo buffer is wanted here; both noise values are overwritten.
        auto click = noisePair (1, 1.0f, 3);
        click.setSample (0, 0, 0.5f);
        click.setSample (1, 0, 0.5f);
        processRange (*processor, click, 0, 1);
        EXPECT_TRUE (processor->isSignalPresent()) << rate;
    }
}

TEST (Meter, PrepareAfterASwitchToMonoLeavesStereoOff)
{
    auto processor = makeBypassed (44100.0);
    auto signal = noisePair (22050, 1.0f, 5);
    processRange (*processor, signal, 0, signal.getNumSamples());
    ASSERT_TRUE (processor->isSignalPresent());
    // Half a second is 1.67 time constants, which brings identical channels to about 0.81. Both
    // meters must be up here, or the zeros expected after the switch would prove nothing.
    ASSERT_GT (processor->getCorrelation(), 0.5f);

    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (processor->setBusesLayout (mono));
    processor->prepareToPlay (44100.0, 512);

    EXPECT_FALSE (processor->isStereo());
    EXPECT_FALSE (processor->isSignalPresent());
    EXPECT_EQ (processor->getCorrelation(), 0.0f);

    // Mono blocks keep it that way; stereo audio turns it back on.
    auto monoBlock = makeNoise (1, 512, 6);
    // The block is noise, not silence, so the flag stays off because of the mono input and not for
    // want of level.
    processRange (*processor, monoBlock, 0, 512);
    EXPECT_FALSE (processor->isStereo());
    EXPECT_FALSE (processor->isSignalPresent());

    auto stereoBlock = noisePair (512, 1.0f, 7);
    // Neither the layout nor prepareToPlay is touched before this; the two-channel block alone
    // brings the stereo state back.
    processRange (*processor, stereoBlock, 0, 512);
    EXPECT_TRUE (processor->isStereo());
    EXPECT_TRUE (processor->isSignalPresent());
}

TEST (Meter, RecoversFromNonFiniteOutput)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* name;
        float left, right;
        bool bypass;
    };
    // A float ends near 3.4e38. 3e38 squared is about 9e76, and 3e20 times -3e20 is -9e40, so
    // finite samples can still push an averaging meter to infinity. The last case is the only one
    // with bypass off, which sends the NaN through the processing.
    const Case cases[] = {
        { "NaN on the left", nan, 0.1f, true },
        { "infinity on the right", 0.1f, inf, true },
        { "minus infinity on both", -inf, -inf, true },
        { "infinity and its opposite", inf, -inf, true },
        { "finite samples whose squares overflow", 3e38f, 3e38f, true },
        { "finite samples whose product overflows", 3e20f, -3e20f, true },
        { "NaN through the delay lines", nan, nan, false },
    };

    for (const auto& c : cases)
    {
        auto processor = std::make_unique<MarluneAudioProcessor>();
        setParameters (*processor, 6.0f, 6.0f, c.bypass);
        processor->prepareToPlay (44100.0, 512);

        auto signal = noisePair (3 * 44100, 1.0f, 9);
        processRange (*processor, signal, 0, 44100);
        // The meter has to be running on good audio first, so that the bad sample hits averages
        // already in use.
        ASSERT_GT (processor->getCorrelation(), 0.5f) << c.name;

        signal.setSample (0, 44100, c.left);
        signal.setSample (1, 44100, c.right);
        // Blocks of 64 give 32 readings straight after the bad sample; one large block would hide
        // a bad value that lasted only briefly.
        for (int i = 44100; i < 44100 + 2048; i += 64)
        {
            processRange (*processor, signal, i, 64);
            const auto correlation = processor->getCorrelation();
            ASSERT_TRUE (std::isfinite (correlation) && correlation >= -1.0f && correlation <= 1.0f)
                << c.name << ": correlation " << correlation << " after sample " << i + 63;
        }

        // Once the bad sample has left the audio, the meters read true again.
        processRange (*processor, signal, 44100 + 2048, 2 * 44100 - 2048);
        // Processing is in place, so the buffer now holds the output. The check starts 2048
        // samples after the bad one, since with bypass on that sample itself is passed through
        // unchanged.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 44100 + 2048; i < 3 * 44100; ++i)
                ASSERT_TRUE (std::isfinite (signal.getSample (ch, i))) << c.name;

        EXPECT_TRUE (processor->isSignalPresent()) << c.name;
        // Nearly two seconds, about 6.5 time constants, have passed since the last reading. Even a
        // meter restarted from 0 would reach about 0.998 by now, while one stuck at 0 fails.
        EXPECT_GT (processor->getCorrelation(), 0.95f) << c.name;
    }
}
