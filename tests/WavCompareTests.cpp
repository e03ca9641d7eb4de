// Comparing two renders: the measure behind marlune-wav-compare, and the tool's answers.
#include <gtest/gtest.h>

#include "AudioDifference.h"
#include "ChildRun.h"
#include "FloatWavFile.h"

#include <cmath>
#include <limits>

namespace
{
juce::AudioBuffer<float> ramp (int channels, int frames)
{
    juce::AudioBuffer<float> audio (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            audio.setSample (ch, i, 0.01f * (float) (i + 1) * (ch == 0 ? 1.0f : -0.5f));
    return audio;
}
} // namespace

// Each case starts from two equal ramps and overwrites single samples, so those edits are the only
// possible source of a difference. The replacement values are written as ramp value plus offset:
// -0.03f + 0.001f on channel 1, frame 5 gives a difference of 0.001 there. Changing the ramp's
// formula breaks these numbers.
TEST (AudioDifference, FindsTheLargestDifferenceAndWhereItIs)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto denormal = std::numeric_limits<float>::denorm_min();

    struct Change
    {
        int channel, frame;
        float value;
    };
    struct Case
    {
        const char* name;
        std::vector<Change> reference, other;
        double largest;
        // -1 leaves the step count unchecked, for cases whose offset doesn't land on a known
        // number of float steps.
        juce::int64 ulps;
        // Both are zero-based; -1 in both means that no difference is expected.
        int channel, frame;
    };
    const auto inf = std::numeric_limits<double>::infinity();
    const auto maxUlps = std::numeric_limits<juce::int64>::max();
    // The last two rows pin down the step count. From 1.0f to the next float is one step of 2^-23,
    // about 1.19e-7. From the smallest denormal to its negative is two steps, through a zero that
    // counts once whatever its sign.
    const Case cases[] = {
        { "identical", {}, {}, 0.0, 0, -1, -1 },
        { "one sample", {}, { { 1, 5, -0.03f + 0.001f } }, 0.001, -1, 1, 5 },
        { "larger one wins over earlier one", {}, { { 0, 1, 0.02f + 0.0001f }, { 1, 9, -0.05f - 0.002f } }, 0.002, -1, 1, 9 },
        { "signed zeros are equal", { { 0, 3, 0.0f } }, { { 0, 3, -0.0f } }, 0.0, 0, -1, -1 },
        { "the same NaN is no difference", { { 0, 2, nan } }, { { 0, 2, nan } }, 0.0, 0, -1, -1 },
        { "NaN against a value", {}, { { 1, 4, nan } }, inf, maxUlps, 1, 4 },
        { "one float step at 1.0", { { 0, 0, 1.0f } }, { { 0, 0, std::nextafter (1.0f, 2.0f) } }, 1.1920929e-7, 1, 0, 0 },
        { "two steps across zero", { { 0, 6, denormal } }, { { 0, 6, -denormal } }, 2.0 * denormal, 2, 0, 6 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto reference = ramp (2, 10);
        auto other = ramp (2, 10);
        for (const auto& change : c.reference)
            reference.setSample (change.channel, change.frame, change.value);
        for (const auto& change : c.other)
            other.setSample (change.channel, change.frame, change.value);

        const auto difference = AudioDifference::between (reference, other);
        // Infinity needs its own check, because infinity minus infinity is NaN and can't be
        // measured against a tolerance.
        if (std::isinf (c.largest))
            EXPECT_TRUE (std::isinf (difference.largest));
        else
            EXPECT_NEAR (difference.largest, c.largest, c.largest * 1e-3 + 1e-12);
        if (c.ulps >= 0)
        {
            EXPECT_EQ (difference.largestUlps, c.ulps);
        }
        EXPECT_EQ (difference.channel, c.channel);
        EXPECT_EQ (difference.frame, c.frame);
        EXPECT_EQ (difference.isNone(), c.frame < 0);
    }
}

// Runs the real tool as a child process on files written here. The exit codes it expects are 0 for
// a difference within tolerance, 1 for files that differ too much or can't be compared, and 2 for
// a wrong command line.
TEST (WavCompareTool, AnswersWithTheDifferenceAndAnExitCode)
{
    // Supplies only an unused path, which becomes a folder here.
    juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());

    auto reference = ramp (2, 64);
    auto close = reference, apart = reference;
    // The two offsets lie on either side of the default tolerance of 1e-06: 2.0e-7 must pass and
    // 1.0e-3 must fail. The tool reports this sample as "frame 7, channel 2", so its frames count
    // from zero and its channels from one.
    close.setSample (1, 7, close.getSample (1, 7) + 2.0e-7f);
    apart.setSample (1, 7, apart.getSample (1, 7) + 1.0e-3f);
    const auto files = std::map<juce::String, juce::AudioBuffer<float>> {
        { "reference.wav", reference },
        { "same.wav", ramp (2, 64) },
        { "close.wav", close },
        { "apart.wav", apart },
        { "shorter.wav", ramp (2, 63) },
        { "mono.wav", ramp (1, 64) }
    };
    for (const auto& [name, audio] : files)
        writeFloatWav (folder.getChildFile (name), audio, 48000);
    // This file exists but holds no audio, while missing.wav in the cases below is never created;
    // both must end in "cannot read".
    folder.getChildFile ("text.wav").replaceWithText ("not audio");

    struct Case
    {
        juce::StringArray args;
        int exitCode;
        // Only a part of the output, so the surrounding wording may change freely.
        const char* says;
    };
    const Case cases[] = {
        { { "reference.wav", "same.wav" }, 0, "Largest difference: 0 (every sample identical)" },
        { { "reference.wav", "close.wav" }, 0, "at frame 7, channel 2; tolerance 1e-06" },
        { { "reference.wav", "apart.wav" }, 1, "at frame 7, channel 2; tolerance 1e-06" },
        { { "reference.wav", "apart.wav", "--tolerance", "0.01" }, 0, "; tolerance 0.01" },
        { { "reference.wav", "close.wav", "--tolerance", "0" }, 1, "; tolerance 0" },
        { { "reference.wav", "shorter.wav" }, 1, "the files differ in shape: 2 vs 2 channels, 64 vs 63 frames" },
        { { "reference.wav", "mono.wav" }, 1, "the files differ in shape: 2 vs 1 channels" },
        { { "reference.wav", "missing.wav" }, 1, "cannot read" },
        { { "text.wav", "reference.wav" }, 1, "cannot read" },
        { { "reference.wav" }, 2, "give two files" },
        { { "reference.wav", "same.wav", "--tolerance", "loud" }, 2, "--tolerance needs a number" },
        { { "reference.wav", "same.wav", "--tolerance" }, 2, "--tolerance needs a number" },
        { { "reference.wav", "same.wav", "--fast" }, 2, "unknown option \"--fast\"" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        juce::StringArray commandLine { MARLUNE_WAV_COMPARE_TOOL };
        // Names ending in .wav become full paths in the test folder; options and their values pass
        // through unchanged.
        for (const auto& arg : c.args)
            commandLine.add (arg.endsWith (".wav") ? folder.getChildFile (arg).getFullPathName() : arg);

        const auto result = ChildRun::run (commandLine);
        EXPECT_EQ (result.exitCode, c.exitCode) << result.output;
        EXPECT_TRUE (result.output.contains (c.says)) << result.output;
    }
    // The folder has to be emptied and removed here, since the TemporaryFile destructor doesn't
    // delete a folder's contents.
    folder.deleteRecursively();
}
