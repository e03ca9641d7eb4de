#pragma once

#include "FloatWavWriter.h"

#include <gtest/gtest.h>

// A 32-bit float WAV test fixture, replacing whatever file was there.
inline void writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& audio, int sampleRate)
{
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    out.setPosition (0);
    out.truncate();
    FloatWavWriter writer (out, sampleRate, audio.getNumChannels());
    ASSERT_TRUE (writer.write (audio, audio.getNumSamples()));
    ASSERT_TRUE (writer.finish());
}
