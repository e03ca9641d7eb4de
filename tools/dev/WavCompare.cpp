// marlune-wav-compare: the largest sample difference between two renders of the same clip,
// such as the Linux and the Windows build's. Exit 0 within the tolerance, 1 beyond it or on
// unreadable or mismatched files, 2 on a usage error.
#include "AudioDifference.h"
#include "CommandLineTool.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <functional>
#include <iostream>

namespace
{
constexpr auto usage = "usage: marlune-wav-compare REFERENCE OTHER [--tolerance T]";

// Last-bit differences in a gain (other C libraries may round pow or exp otherwise) move
// full-scale output by a few float steps of 1.2e-7; anything larger is a real difference.
constexpr double defaultTolerance = 1.0e-6;

using CommandLineTool::Failure;

// One file, decoded whole into memory, with the rate needed for the shape check.
struct Clip
{
    juce::AudioBuffer<float> audio;
    double sampleRate;
};

Clip read (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // Null when the file cannot be opened or no registered format recognises it. The caller owns
    // the reader, hence the unique_ptr.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        throw Failure { "cannot read " + file.getFullPathName().quoted(), 1 };
    // The reader counts in 64 bits but AudioBuffer in int, so the cast below would overflow. The
    // limit is 2147483647 frames, about 12 hours at 48 kHz.
    if (reader->lengthInSamples > std::numeric_limits<int>::max())
        throw Failure { file.getFullPathName().quoted() + " is too long to compare", 1 };

    Clip clip { juce::AudioBuffer<float> ((int) reader->numChannels, (int) reader->lengthInSamples), reader->sampleRate };
    if (! reader->read (&clip.audio, 0, clip.audio.getNumSamples(), 0, true, true))
        throw Failure { "cannot read the audio of " + file.getFullPathName().quoted(), 1 };
    return clip;
}

int run (const juce::StringArray& args)
{
    juce::StringArray files;
    auto tolerance = defaultTolerance;
    for (int i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--tolerance")
        {
            // Steps on to the option's value. If there is none, StringArray returns an empty
            // string for the index past the end, and the check below refuses it.
            const auto text = args[++i].trim();
            // The characters are checked first because getDoubleValue() turns text such as "abc"
            // into 0 without complaint. "1e-4" passes; "-1" has valid characters but is refused as
            // negative.
            if (text.isEmpty() || ! text.containsOnly ("0123456789.eE-+") || text.getDoubleValue() < 0.0)
                throw Failure { "--tolerance needs a number of 0 or more", 2 };
            tolerance = text.getDoubleValue();
        }
        else if (args[i] == "--help" || args[i] == "-h")
        {
            std::cout << usage << "\nTolerance: largest absolute difference allowed, full scale 1.0 (default "
                      << defaultTolerance << ")." << std::endl;
            // Help ends the run at once, before the number of files is checked.
            return 0;
        }
        else if (args[i].startsWith ("-"))
            throw Failure { "unknown option " + args[i].quoted(), 2 };
        else
            files.add (args[i]);
    }
    if (files.size() != 2)
        throw Failure { "give two files", 2 };

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto reference = read (cwd.getChildFile (files[0]));
    const auto other = read (cwd.getChildFile (files[1]));
    const auto& a = reference.audio;
    const auto& b = other.audio;
    // Has to come before AudioDifference::between(), which walks both buffers by the reference's
    // counts and checks the shapes only with a debug assertion.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples() || std::not_equal_to<> {}(reference.sampleRate, other.sampleRate))
        throw Failure { juce::String ("the files differ in shape: ") + juce::String (a.getNumChannels()) + " vs " + juce::String (b.getNumChannels())
                            + " channels, " + juce::String (a.getNumSamples()) + " vs " + juce::String (b.getNumSamples()) + " frames, "
                            + juce::String (reference.sampleRate) + " vs " + juce::String (other.sampleRate) + " Hz",
                        1 };

    std::cout << "Compared " << a.getNumChannels() << " channels, " << a.getNumSamples() << " frames at "
              << reference.sampleRate << " Hz" << std::endl;

    const auto difference = AudioDifference::between (a, b);
    if (difference.isNone())
    {
        std::cout << "Largest difference: 0 (every sample identical)" << std::endl;
        return 0;
    }

    // Frames are shown counted from 0, channels from 1.
    const auto where = " at frame " + juce::String (difference.frame) + ", channel " + juce::String (difference.channel + 1);
    // Text for the reader only: 1e-6 shows as -120 dBFS. The -1000 is the floor gainToDecibels()
    // may return.
    if (std::isfinite (difference.largest))
        std::cout << "Largest difference: " << difference.largest << " (" << juce::Decibels::gainToDecibels (difference.largest, -1000.0)
                  << " dBFS, " << difference.largestUlps << " float steps)" << where << "; tolerance " << tolerance << std::endl;
    else
        std::cout << "Largest difference: NaN or infinity against another value" << where << std::endl;
    // A difference equal to the tolerance still passes. An infinite one, from NaN or infinity,
    // fails against any finite tolerance.
    return difference.largest <= tolerance ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    return CommandLineTool::run ("marlune-wav-compare", argc, argv, run, usage);
}
