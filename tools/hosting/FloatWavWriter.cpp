/*
 * Writes a WAV header with its three size fields left at zero, appends interleaved float samples,
 * and goes back to fill the sizes in once the frame count is known. A failure at any step clears
 * ok for good, so later writes are skipped and finish() reports it.
 */
#include "FloatWavWriter.h"

namespace
{
constexpr int headerBytes = 12 + (8 + 18) + (8 + 4) + 8; // RIFF, fmt (with cbSize), fact, data header
constexpr juce::int64 largestRiffSize = 0xffffffffLL;
constexpr int ieeeFloatFormat = 3;
} // namespace

FloatWavWriter::FloatWavWriter (juce::OutputStream& destination, double sampleRate, int channels)
    : stream (destination), numChannels (channels)
{
    const auto rate = (int) std::lround (sampleRate);
    const auto frameBytes = 4 * numChannels;

    ok = stream.write ("RIFF", 4) && stream.writeInt (0) && stream.write ("WAVE", 4)
         && stream.write ("fmt ", 4) && stream.writeInt (18)
         && stream.writeShort (ieeeFloatFormat) && stream.writeShort ((short) numChannels)
         && stream.writeInt (rate) && stream.writeInt (rate * frameBytes)
         && stream.writeShort ((short) frameBytes) && stream.writeShort (32) && stream.writeShort (0)
         && stream.write ("fact", 4) && stream.writeInt (4) && stream.writeInt (0)
         && stream.write ("data", 4) && stream.writeInt (0);
}

juce::int64 FloatWavWriter::getMaximumFrames (int channels) noexcept
{
    return (largestRiffSize - headerBytes) / (4 * juce::jmax (1, channels));
}

bool FloatWavWriter::write (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    // The sizes are 32-bit fields, so the total is checked before anything is written: stereo
    // takes at most (4294967295 - 58) / 8 = 536870904 frames.
    if (framesWritten + numSamples > getMaximumFrames (numChannels))
        ok = false;

    for (int i = 0; i < numSamples && ok; ++i)
        for (int ch = 0; ch < numChannels && ok; ++ch)
            ok = stream.writeFloat (buffer.getSample (ch, i));

    framesWritten += numSamples;
    return ok;
}

bool FloatWavWriter::finish()
{
    const auto dataBytes = framesWritten * 4 * numChannels;

    // Offsets follow the header's layout: 4 is the RIFF size, 46 the fact chunk's frame count, 54
    // the data size. The last seek returns to the end of the audio.
    ok = ok && stream.setPosition (4) && stream.writeInt ((int) (juce::uint32) (headerBytes - 8 + dataBytes))
         && stream.setPosition (12 + 8 + 18 + 8) && stream.writeInt ((int) (juce::uint32) framesWritten)
         && stream.setPosition (headerBytes - 4) && stream.writeInt ((int) (juce::uint32) dataBytes)
         && stream.setPosition (headerBytes + dataBytes);

    stream.flush();
    return ok;
}
