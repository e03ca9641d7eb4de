#pragma once

#include "FirstDifference.h"
#include "Noise.h"
#include "PluginUnderTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

// What the conformance checks share: test signals, sample checks, rendering through an instance.
namespace ConformanceAudio
{
using TestAudio::firstDifference;
using TestAudio::makeNoise;

/** Fails at the first NaN, infinity or subnormal sample of the first numSamples frames. */
inline ::testing::AssertionResult onlyNormalSamples (const juce::AudioBuffer<float>& buffer, int numSamples = -1)
{
    const auto frames = numSamples < 0 ? buffer.getNumSamples() : numSamples;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < frames; ++i)
        {
            const auto sample = buffer.getSample (ch, i);
            const auto kind = std::fpclassify (sample);
            if (kind == FP_NAN || kind == FP_INFINITE || kind == FP_SUBNORMAL)
                return ::testing::AssertionFailure() << "sample " << sample << " at frame " << i << " of channel " << ch;
        }
    return ::testing::AssertionSuccess();
}

/** Fails at the first sample from frame start on that is not exactly zero. */
inline ::testing::AssertionResult silentFrom (const juce::AudioBuffer<float>& buffer, int start)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = start; i < buffer.getNumSamples(); ++i)
            if (buffer.getSample (ch, i) != 0.0f)
                return ::testing::AssertionFailure() << "sample " << buffer.getSample (ch, i) << " at frame " << i << " of channel " << ch
                                                     << " (silence expected from frame " << start << ")";
    return ::testing::AssertionSuccess();
}

/** A parameter by its name; the VST3 host's own bypass parameter only when asked for. */
inline juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* p : instance.getParameters())
        if (p->getName (100) == name && p != instance.getBypassParameter())
            return p;
    return nullptr;
}

/** Processes frames [start, start + length) of the signal in place, as one block. */
inline void processRange (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& signal, int start, int length)
{
    juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);
    juce::MidiBuffer midi;
    instance.processBlock (block, midi);
}

/** Processes the whole signal in blocks whose sizes repeat the given pattern. */
inline void processInBlocks (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& signal, const std::vector<int>& pattern)
{
    for (int start = 0, index = 0; start < signal.getNumSamples(); ++index)
    {
        const auto length = juce::jmin (pattern[(size_t) index % pattern.size()], signal.getNumSamples() - start);
        processRange (instance, signal, start, length);
        start += length;
    }
}

/** A new instance of the plug-in under test, prepared to play; fails the test without one. */
inline std::unique_ptr<juce::AudioPluginInstance> makePrepared (double sampleRate = 44100.0, int blockSize = 512)
{
    juce::String error;
    auto instance = PluginUnderTest::get().createInstance (error, sampleRate, blockSize);
    EXPECT_NE (instance, nullptr) << error.toStdString();
    if (instance != nullptr)
        instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}

/** Skips a test when the plug-in cannot be loaded in this run at all. */
#define CONFORMANCE_REQUIRE_PLUGIN()                                                    \
    if (const auto problem = PluginUnderTest::get().getProblem(); problem.isNotEmpty()) \
    FAIL() << problem.toStdString()
} // namespace ConformanceAudio
