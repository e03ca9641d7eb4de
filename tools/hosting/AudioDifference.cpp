/*
 * Walks both buffers sample by sample and keeps the worst mismatch with its place, measured both
 * as an absolute difference and in float steps.
 */
#include "AudioDifference.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace
{
// Floats in an order where neighbouring values are neighbouring integers; -0 meets +0.
juce::int64 orderedBits (float value) noexcept
{
    juce::int32 bits;
    std::memcpy (&bits, &value, sizeof (bits));
    // -0 has the lowest integer as its bits and so maps to 0; the negative value next to it maps
    // to -1. The 64-bit type keeps distances from overflowing.
    return bits < 0 ? (juce::int64) std::numeric_limits<juce::int32>::min() - bits : (juce::int64) bits;
}
} // namespace

AudioDifference AudioDifference::between (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& other)
{
    jassert (reference.getNumChannels() == other.getNumChannels() && reference.getNumSamples() == other.getNumSamples());

    AudioDifference result;
    for (int ch = 0; ch < reference.getNumChannels(); ++ch)
    {
        const auto* a = reference.getReadPointer (ch);
        const auto* b = other.getReadPointer (ch);
        for (int i = 0; i < reference.getNumSamples(); ++i)
        {
            // Skips identical NaNs, which would otherwise count as infinite. -0 against +0 gets
            // past here but yields 0 and 0, so it never replaces the result.
            if (std::memcmp (a + i, b + i, sizeof (float)) == 0)
                continue;

            const auto finite = std::isfinite (a[i]) && std::isfinite (b[i]);
            const auto difference = finite ? std::abs ((double) a[i] - (double) b[i]) : std::numeric_limits<double>::infinity();
            const auto ulps = finite ? std::abs (orderedBits (a[i]) - orderedBits (b[i])) : std::numeric_limits<juce::int64>::max();
            // The largest difference wins; of equal ones, the one spanning more float steps.
            if (std::make_pair (difference, ulps) > std::make_pair (result.largest, result.largestUlps))
                result = { difference, ulps, i, ch };
        }
    }
    return result;
}
