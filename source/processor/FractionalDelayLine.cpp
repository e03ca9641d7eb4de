#include "FractionalDelayLine.h"

#include <algorithm>
#include <cmath>

void FractionalDelayLine::prepare (const juce::dsp::ProcessSpec& spec)
{
    jassert (spec.numChannels == 1);
    juce::ignoreUnused (spec);

    if (samples.empty())
        setMaximumDelayInSamples (capacity);

    reset();
}

void FractionalDelayLine::setMaximumDelayInSamples (int maxDelayInSamples)
{
    jassert (maxDelayInSamples >= 0);
    capacity = juce::jmax (0, maxDelayInSamples);

    // A read reaches back to the delay plus three samples, at most the capacity plus two.
    ringSize = capacity + 4;
    samples.assign ((size_t) (2 * ringSize), 0.0f);
    setDelay (delay);
    reset();
}

void FractionalDelayLine::setDelay (float newDelayInSamples) noexcept
{
    jassert (juce::isPositiveAndNotGreaterThan (newDelayInSamples, (float) capacity));
    delay = juce::jlimit (0.0f, (float) capacity, newDelayInSamples);

    delayInt = (int) std::floor (delay);
    delayFrac = delay - (float) delayInt;

    // Keep the fraction in [1, 2) where possible so the four taps straddle the delay.
    if (delayInt >= 1)
    {
        delayFrac = delayFrac + 1.0f;
        --delayInt;
    }

    // The framework's weights in its order of operations: the output must match it to the bit.
    const auto d1 = delayFrac - 1.0f;
    const auto d2 = delayFrac - 2.0f;
    const auto d3 = delayFrac - 3.0f;
    c1 = -d1 * d2 * d3 / 6.0f;
    c2 = d2 * d3 * 0.5f;
    c3 = -d1 * d3 * 0.5f;
    c4 = d1 * d2 / 6.0f;
}

void FractionalDelayLine::reset() noexcept
{
    std::fill (samples.begin(), samples.end(), 0.0f);
    writePos = readPos = 0;
}
