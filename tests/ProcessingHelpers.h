#pragma once

#include "processor/MarluneAudioProcessor.h"
#include "processor/ParameterIDs.h"
#include "support/FirstDifference.h"
#include "support/Noise.h"

#include <cstring>
#include <vector>

// Small helpers the signal-path, meter and real-time tests share.
namespace ProcessingHelpers
{
/** Sets a parameter as a host or the editor does, in its own units. */
inline void setParameter (MarluneAudioProcessor& processor, const juce::ParameterID& id, float value)
{
    auto* parameter = processor.parameters.getParameter (id.getParamID());
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline void setParameters (MarluneAudioProcessor& processor, float intensity, float apertura, bool bypass)
{
    setParameter (processor, ParameterIDs::intensity, intensity);
    setParameter (processor, ParameterIDs::apertura, apertura);
    setParameter (processor, ParameterIDs::bypass, bypass ? 1.0f : 0.0f);
}

/** The value processBlock will read. */
inline float parameterValue (MarluneAudioProcessor& processor, const juce::ParameterID& id)
{
    return processor.parameters.getRawParameterValue (id.getParamID())->load();
}

using TestAudio::makeNoise;

/** Runs samples [start, start + length) of signal through processBlock in place, as one block. */
inline void processRange (MarluneAudioProcessor& processor, juce::AudioBuffer<float>& signal, int start, int length)
{
    float* channels[8] {};
    for (int ch = 0; ch < signal.getNumChannels(); ++ch)
        channels[ch] = signal.getWritePointer (ch) + start;

    juce::AudioBuffer<float> block (channels, signal.getNumChannels(), length);
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
}

/** Runs the whole signal through processBlock in place, in blocks of the given sizes (cycled). */
inline void processInBlocks (MarluneAudioProcessor& processor, juce::AudioBuffer<float>& signal, const std::vector<int>& blockSizes)
{
    size_t next = 0;
    for (int start = 0; start < signal.getNumSamples();)
    {
        const auto length = juce::jmin (blockSizes[next++ % blockSizes.size()], signal.getNumSamples() - start);
        processRange (processor, signal, start, length);
        start += length;
    }
}

inline bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

using TestAudio::firstDifference;
} // namespace ProcessingHelpers
