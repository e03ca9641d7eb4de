// Our delay line against the framework's, sample for sample.
#include <gtest/gtest.h>

#include "processor/FractionalDelayLine.h"

#include <cstring>

namespace
{
using JuceDelay = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd>;

// Compares the stored bits, so 0.0f and -0.0f count as different and two NaNs with the same bits
// as equal, where == would say the reverse.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

// Gives both delay lines the same calls in the same order, so a mismatch in the tests can only
// come from how they compute. The maximum goes in before the delay because the framework's
// setDelay limits its argument to the current maximum.
struct Pair
{
    Pair (double sampleRate, int capacity, float delay)
    {
        const juce::dsp::ProcessSpec spec { sampleRate, 512, 1 };
        ours.prepare (spec);
        theirs.prepare (spec);
        ours.setMaximumDelayInSamples (capacity);
        theirs.setMaximumDelayInSamples (capacity);
        ours.setDelay (delay);
        theirs.setDelay (delay);
    }

    FractionalDelayLine ours;
    JuceDelay theirs;
};

// Three draws in twenty give a zero, a value up to 5e29 in size or one below 1e-30. Mixing such
// magnitudes makes a different order of float additions show up in the rounding.
float nextInput (juce::Random& random)
{
    switch (random.nextInt (20))
    {
        case 0:
            return 0.0f;
        case 1:
            return 1.0e30f * (random.nextFloat() - 0.5f);
        case 2:
            return 1.0e-30f * random.nextFloat();
        default:
            return 2.0f * random.nextFloat() - 1.0f;
    }
}
} // namespace

TEST (FractionalDelayLine, MatchesTheFrameworkDelayLineToTheBit)
{
    juce::Random random (42);

    for (const auto rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        // At 44100 Hz this gives 45 + 1015 = 1060 samples.
        const auto capacity = juce::jmax (64, (int) std::ceil (rate * 0.001) + (int) std::ceil (rate * 0.023));
        // Below one sample, four-point interpolation has no newer sample to centre on, hence 0 and
        // 0.25. The last entry falls between 1 and capacity - 4.
        const float delays[] = { (float) (rate * 0.012), (float) (rate * 0.023), 0.0f, 0.25f, 1.0f, 1.5f, 2.75f, 17.0f, (float) capacity - 3.5f, 1.0f + (float) (capacity - 5) * random.nextFloat() };

        for (const auto delay : delays)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, delay " << delay);
            Pair viaSamples (rate, capacity, delay), viaBlocks (rate, capacity, delay);
            EXPECT_EQ (viaSamples.ours.getDelay(), viaSamples.theirs.getDelay());

            // Several trips round the ring, sample by sample and in blocks of random sizes.
            std::vector<float> input ((size_t) (5 * capacity + 777)), output (input.size());
            for (auto& x : input)
                x = nextInput (random);

            for (size_t start = 0; start < input.size();)
            {
                // The range excludes its end, so blocks hold 1 to 699 samples. At 22050 Hz the
                // capacity is 531, so a block can be longer than the line.
                const auto length = juce::jmin ((size_t) random.nextInt ({ 1, 700 }), input.size() - start);
                viaBlocks.ours.process (input.data() + start, output.data() + start, (int) length);

                for (auto i = start; i < start + length; ++i)
                {
                    viaSamples.ours.pushSample (input[i]);
                    viaSamples.theirs.pushSample (0, input[i]);
                    viaBlocks.theirs.pushSample (0, input[i]);

                    // Kept in a variable because popSample also advances the read position: a
                    // second call would return the next sample.
                    const auto expected = viaSamples.theirs.popSample (0);
                    ASSERT_TRUE (sameBits (viaSamples.ours.popSample(), expected)) << "sample " << i;
                    ASSERT_TRUE (sameBits (output[i], viaBlocks.theirs.popSample (0))) << "block, sample " << i;
                    ASSERT_TRUE (sameBits (output[i], expected)) << "sample " << i;
                }
                start += length;
            }
        }
    }
}

TEST (FractionalDelayLine, FollowsADelayChangeAndAReset)
{
    juce::Random random (7);
    Pair pair (48000.0, 1152, 576.0f);

    for (int round = 0; round < 6; ++round)
    {
        // Round 3 uses 1036.8 samples, beyond the 1 to 1001 of the other rounds. Except in round
        // 4, the line still holds the previous round's input when the delay changes.
        const auto delay = round == 3 ? 1152.0f * 0.9f : 1.0f + 1000.0f * random.nextFloat();
        pair.ours.setDelay (delay);
        pair.theirs.setDelay (delay);

        if (round == 4)
        {
            pair.ours.reset();
            pair.theirs.reset();
        }

        for (int i = 0; i < 3000; ++i)
        {
            const auto x = nextInput (random);
            pair.ours.pushSample (x);
            pair.theirs.pushSample (0, x);
            ASSERT_TRUE (sameBits (pair.ours.popSample(), pair.theirs.popSample (0))) << "round " << round << ", sample " << i;
        }
    }

    // A fresh preparation empties the line.
    pair.ours.prepare ({ 48000.0, 512, 1 });
    // 2000 zeros outlast the 1152-sample maximum, so leftover input would have time to come out.
    for (int i = 0; i < 2000; ++i)
    {
        pair.ours.pushSample (0.0f);
        ASSERT_EQ (pair.ours.popSample(), 0.0f) << i;
    }
}
