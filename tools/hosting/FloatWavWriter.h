#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

/** Streams audio into a 32-bit floating-point WAV file. The header's sizes are filled in by
    finish(), so the stream must be seekable (a file).
*/
class FloatWavWriter
{
public:
    FloatWavWriter (juce::OutputStream& destination, double sampleRate, int numChannels);

    /** The largest number of frames a WAV file can hold with this many channels. */
    static juce::int64 getMaximumFrames (int numChannels) noexcept;

    /** Appends the first numSamples frames of the buffer's first numChannels channels. */
    bool write (const juce::AudioBuffer<float>& buffer, int numSamples);

    /** Writes the final sizes into the header and flushes. False if anything failed. */
    bool finish();

private:
    juce::OutputStream& stream;
    int numChannels;
    juce::int64 framesWritten = 0;
    bool ok = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloatWavWriter)
};
