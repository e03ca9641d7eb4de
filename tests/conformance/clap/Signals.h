#pragma once

#include "FirstDifference.h"
#include "Noise.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// Test signals and what the tests check of the plug-in's output.
namespace Signals
{
using TestAudio::firstDifference;
using TestAudio::makeNoise;

inline juce::AudioBuffer<float> silence (int channels, int frames)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    buffer.clear();
    return buffer;
}

/** Fails at the first NaN, infinity or subnormal sample. */
inline ::testing::AssertionResult onlyNormalSamples (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto sample = buffer.getSample (ch, i);
            const auto kind = std::fpclassify (sample);
            if (kind == FP_NAN || kind == FP_INFINITE || kind == FP_SUBNORMAL)
                return ::testing::AssertionFailure() << "sample " << sample << " at frame " << i << " of channel " << ch;
        }
    return ::testing::AssertionSuccess();
}

/** Fails unless every sample from frame start on is exactly zero, saying how loud and how long
    what is left is. */
inline ::testing::AssertionResult silentFrom (const juce::AudioBuffer<float>& buffer, int start)
{
    int first = -1, last = -1;
    float peak = 0.0f;
    for (int i = start; i < buffer.getNumSamples(); ++i)
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            if (const auto sample = buffer.getSample (ch, i); sample != 0.0f)
            {
                first = first < 0 ? i : first;
                last = i;
                peak = juce::jmax (peak, std::abs (sample));
            }
    if (first < 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not silent from frame " << start << ": sound at frames " << first << ".." << last << " ("
                                         << (last - first + 1) << " frames), peak " << juce::String (juce::Decibels::gainToDecibels (peak), 1) << " dBFS";
}

/** Fails at the first frame where two renders differ in any bit. */
inline ::testing::AssertionResult identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    const auto frame = firstDifference (a, b);
    if (frame < 0)
        return ::testing::AssertionSuccess();
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return ::testing::AssertionFailure() << "renders of different shapes";
    return ::testing::AssertionFailure() << "renders differ from frame " << frame << " on (" << a.getSample (0, frame) << " against " << b.getSample (0, frame) << " on the left)";
}
} // namespace Signals
