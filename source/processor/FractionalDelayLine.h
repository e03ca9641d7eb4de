#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

/** A one-channel delay line read with third-order Lagrange interpolation.

    Produces exactly the samples of juce::dsp::DelayLine<float, Lagrange3rd> used on one
    channel, at a fraction of the cost: the four interpolation weights are worked out once in
    setDelay instead of on every read, and every sample is stored twice, in the ring and in a
    copy of it right behind, so that the four taps of a read never wrap and no position needs
    a modulo.
*/
class FractionalDelayLine
{
public:
    FractionalDelayLine() = default;

    /** Clears the line; the line always holds a single channel. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Sizes and clears the line. Allocates: never call it on the audio thread. */
    void setMaximumDelayInSamples (int maxDelayInSamples);
    int getMaximumDelayInSamples() const noexcept { return capacity; }

    /** Sets the delay, limited to 0 .. the maximum delay. */
    void setDelay (float newDelayInSamples) noexcept;
    float getDelay() const noexcept { return delay; }

    /** Empties the line and moves both positions back to the start. */
    void reset() noexcept;

    void pushSample (float sample) noexcept
    {
        samples[(size_t) writePos] = sample;
        samples[(size_t) (writePos + ringSize)] = sample;
        writePos = (writePos == 0 ? ringSize : writePos) - 1;
    }

    float popSample() noexcept
    {
        const auto result = interpolate (samples.data() + readPos + delayInt);
        readPos = (readPos == 0 ? ringSize : readPos) - 1;
        return result;
    }

    /** Pushes each input sample and pops the delayed one, exactly as pushSample then
        popSample would. The output must not overlap the input.
    */
    void process (const float* input, float* output, int numSamples) noexcept
    {
        while (numSamples > 0)
        {
            // Both positions move down one step per sample: run up to the next wrap of either.
            const auto run = juce::jmin (numSamples, writePos + 1, readPos + 1);
            auto* write = samples.data() + writePos;
            const auto* read = samples.data() + readPos + delayInt;
            const auto copy = ringSize;

            for (int i = 0; i < run; ++i)
            {
                write[-i] = input[i];
                write[copy - i] = input[i];
                output[i] = interpolate (read - i);
            }

            writePos = writePos >= run ? writePos - run : ringSize - 1;
            readPos = readPos >= run ? readPos - run : ringSize - 1;
            input += run;
            output += run;
            numSamples -= run;
        }
    }

private:
    // The framework's weighting of the four taps, in its order of operations.
    float interpolate (const float* taps) const noexcept
    {
        return taps[0] * c1 + delayFrac * (taps[1] * c2 + taps[2] * c3 + taps[3] * c4);
    }

    std::vector<float> samples; // the ring, then the same ring again
    int capacity = 0, ringSize = 0;
    int writePos = 0, readPos = 0;

    float delay = 0.0f;
    int delayInt = 0;
    float delayFrac = 0.0f, c1 = 0.0f, c2 = 0.0f, c3 = 0.0f, c4 = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FractionalDelayLine)
};
