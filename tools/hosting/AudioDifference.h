#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The largest sample difference between two renders of the same length and channel count.
    Samples with the same bits do not differ (NaN included); a NaN or infinity against
    anything else differs infinitely. Signed zeros are equal.
*/
struct AudioDifference
{
    static AudioDifference between (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& other);

    bool isNone() const noexcept { return frame < 0; }

    double largest = 0.0; // absolute, full scale 1.0
    juce::int64 largestUlps = 0; // distance in float steps at the same place
    int frame = -1;
    int channel = -1;
};
