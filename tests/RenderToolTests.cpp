// marlune-render end to end: renders through the built VST3 bundle, compared with the
// processor run in this process, and every bad input refused without touching any file.
#include <gtest/gtest.h>

#include "ChildRun.h"
#include "FirstDifference.h"
#include "FloatWavFile.h"
#include "StereoPicture.h"
#include "processor/MarluneAudioProcessor.h"
#include "processor/ParameterIDs.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>

namespace
{
juce::File renderTool() { return juce::File (MARLUNE_RENDER_TOOL); }

juce::File vst3Bundle()
{
    // Read from the environment at each call, so a run can point the tests at another bundle; when
    // it is unset, the path built in at compile time is used.
    const auto* path = std::getenv ("MARLUNE_VST3");
    return juce::File (path != nullptr ? path : MARLUNE_VST3_BUNDLE);
}

// Builds the command line from the back: the insertions at index 0 end up as tool, --plugin,
// bundle path, then the caller's arguments. With withPlugin false the caller's arguments carry
// their own --plugin.
ChildRun::Result runTool (juce::StringArray args, bool withPlugin = true, const juce::File& plugin = vst3Bundle())
{
    if (withPlugin)
    {
        args.insert (0, plugin.getFullPathName());
        args.insert (0, "--plugin");
    }
    args.insert (0, renderTool().getFullPathName());
    return ChildRun::run (args);
}

// Test inputs are written byte by byte, so that they do not depend on the framework's writers.
void writeInt16Wav (const juce::File& file, const juce::AudioBuffer<float>& audio, int sampleRate)
{
    juce::FileOutputStream out (file);
    // The stream opens an existing file at its end, so without the rewind and the cut a second
    // write to the same path would append.
    out.setPosition (0);
    out.truncate();
    const auto channels = audio.getNumChannels(), frames = audio.getNumSamples();
    const auto dataBytes = frames * channels * 2;
    out.write ("RIFF", 4);
    out.writeInt (36 + dataBytes);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short) channels);
    out.writeInt (sampleRate);
    out.writeInt (sampleRate * channels * 2);
    out.writeShort ((short) (channels * 2));
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt (dataBytes);
    // Interleaved, frame by frame. Clamping first keeps the rounded value inside 16 bits: 1.0
    // becomes 32767 and -1.0 becomes -32767, so -32768 does not occur.
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            out.writeShort ((short) juce::roundToInt (juce::jlimit (-1.0f, 1.0f, audio.getSample (ch, i)) * 32767.0f));
}

void writeInt16Aiff (const juce::File& file, const juce::AudioBuffer<float>& audio, int sampleRate)
{
    juce::FileOutputStream out (file);
    out.setPosition (0);
    out.truncate();
    const auto channels = audio.getNumChannels(), frames = audio.getNumSamples();
    const auto dataBytes = frames * channels * 2;
    out.write ("FORM", 4);
    // The outer size is 4 bytes for the form type, 26 for the COMM chunk (8 of header, 18 of
    // content), 16 for the SSND header with its two zero fields, and the samples. If a chunk
    // changes, this sum has to follow.
    out.writeIntBigEndian (4 + 26 + 16 + dataBytes);
    out.write ("AIFFCOMM", 8);
    out.writeIntBigEndian (18);
    out.writeShortBigEndian ((short) channels);
    out.writeIntBigEndian (frames);
    out.writeShortBigEndian (16);

    // The rate as an 80-bit extended float: exponent, then a 64-bit mantissa with explicit 1.
    int exponent = 0;
    // Finds the highest set bit. For 96000 the exponent ends at 16, as 65536 <= 96000 < 131072;
    // 16399 is written, and the shift by 47 puts the leading 1 in the top bit of the mantissa. The
    // rate has to be positive.
    while ((sampleRate >> (exponent + 1)) != 0)
        ++exponent;
    out.writeShortBigEndian ((short) (16383 + exponent));
    out.writeInt64BigEndian ((juce::int64) ((juce::uint64) sampleRate << (63 - exponent)));

    out.write ("SSND", 4);
    out.writeIntBigEndian (8 + dataBytes);
    out.writeIntBigEndian (0);
    out.writeIntBigEndian (0);
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            out.writeShortBigEndian ((short) juce::roundToInt (juce::jlimit (-1.0f, 1.0f, audio.getSample (ch, i)) * 32767.0f));
}

/** The file as the framework decodes it, or an empty buffer. */
juce::AudioBuffer<float> readAudio (const juce::File& file, double* sampleRate = nullptr)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    // An undecodable file leaves sampleRate untouched; callers that pass it start theirs at 0 and
    // assert on the decoded channel count.
    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    if (sampleRate != nullptr)
        *sampleRate = reader->sampleRate;
    return audio;
}

// A 330 Hz tone at 0.4 on the first channel and 0.24 on the others, plus separate noise of up to
// 0.1 per channel. Peaks stay within 0.5, so the 16-bit writers do not clip. The seed is fixed:
// equal arguments give equal samples, which lets a test compare a file with a second call.
juce::AudioBuffer<float> makeMusic (int channels, int frames, double sampleRate)
{
    juce::Random random (77);
    juce::AudioBuffer<float> audio (channels, frames);
    for (int i = 0; i < frames; ++i)
    {
        const auto t = i / sampleRate;
        const auto tone = 0.4 * std::sin (juce::MathConstants<double>::twoPi * 330.0 * t);
        for (int ch = 0; ch < channels; ++ch)
            audio.setSample (ch, i, (float) (tone * (ch == 0 ? 1.0 : 0.6) + 0.2 * (random.nextFloat() - 0.5f)));
    }
    return audio;
}

/** What the processor makes of the audio in this process, set up as the tool sets the plug-in. */
juce::AudioBuffer<float> processHere (juce::AudioBuffer<float> audio, double sampleRate, float intensity, float apertura, bool bypass, int blockSize)
{
    MarluneAudioProcessor processor;
    // Values go in as text, written by the same juce::String conversion the bit-exact test uses
    // for the command line, so a setting such as 2.25 reaches both sides from the same characters.
    auto set = [&] (const juce::ParameterID& id, const juce::String& text)
    {
        auto* parameter = processor.parameters.getParameter (id.getParamID());
        parameter->setValueNotifyingHost (parameter->getValueForText (text));
    };
    set (ParameterIDs::intensity, juce::String (intensity));
    set (ParameterIDs::apertura, juce::String (apertura));
    set (ParameterIDs::bypass, bypass ? "On" : "Off");

    // The layout has to match the buffer and be in place before prepareToPlay. The parameters are
    // set before it too, so that the gains start at the settings and do not ramp towards them.
    if (audio.getNumChannels() == 1)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        processor.setBusesLayout (mono);
    }
    processor.prepareToPlay (sampleRate, blockSize);

    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        // The block refers to the samples in place, so processBlock writes straight into audio.
        // The last block may be short: 48123 frames in blocks of 300 end with one of 123.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, juce::jmin (blockSize, audio.getNumSamples() - start));
        processor.processBlock (block, midi);
    }
    return audio;
}

/** The input and output figures of the report's correlation row. */
juce::StringArray correlationFigures (const juce::String& report)
{
    // Cuts out the text between the row's label and the line end. Padding spaces yield empty
    // tokens, which are dropped; a report without the row gives no figures, so callers check for
    // exactly two before indexing.
    auto figures = juce::StringArray::fromTokens (report.fromFirstOccurrenceOf ("correlation L-R", false, false)
                                                      .upToFirstOccurrenceOf ("\n", false, false),
                                                  " ",
                                                  "");
    figures.removeEmptyStrings();
    return figures;
}

/** The plotted points of one goniometer as read back from the picture: the coloured pixels
    in its square (everything else there is grey), and how far they spread from its centre.
*/
struct ScopeReading
{
    int points = 0;
    double across = 0, up = 0; // standard deviations from the centre, in pixels
    double diagonal = 0; // mean of (x - centre) * (y - centre): > 0 along the L diagonal
};

// Index 0 is the input's scope, 1 the output's. Offsets are taken from the centre of the square,
// not from the mean of the points, so a line displaced sideways shows up as spread.
ScopeReading readScope (const juce::Image& picture, int index)
{
    const auto area = StereoPicture::scopeArea (index);
    const auto cx = area.getCentreX(), cy = area.getCentreY();
    ScopeReading reading;
    double xx = 0, yy = 0, xy = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = picture.getPixelAt (x, y);
            // Grey has equal red, green and blue and so a difference of 0; the limit of 40 also
            // leaves out faintly tinted pixels.
            const auto saturation = juce::jmax (c.getRed(), c.getGreen(), c.getBlue()) - juce::jmin (c.getRed(), c.getGreen(), c.getBlue());
            if (saturation < 40)
                continue;
            ++reading.points;
            xx += (double) (x - cx) * (x - cx);
            yy += (double) (y - cy) * (y - cy);
            // Picture y grows downwards, so a point up and to the left has two negative offsets
            // and a positive product, as has its mirror image down and to the right.
            xy += (double) (x - cx) * (y - cy);
        }
    }

    // Dividing by the count needs at least one point; without points the spreads stay 0, which
    // would pass as a perfectly narrow line.
    if (reading.points > 0)
    {
        reading.across = std::sqrt (xx / reading.points);
        reading.up = std::sqrt (yy / reading.points);
        reading.diagonal = xy / reading.points;
    }
    return reading;
}

// Sits in the same namespace as ScopeReading, so argument-dependent lookup finds it when a reading
// is streamed into a GoogleTest message.
std::ostream& operator<< (std::ostream& out, const ScopeReading& r)
{
    return out << r.points << " points, spread across " << r.across << " px, up " << r.up << " px, diagonal " << r.diagonal;
}

using TestAudio::firstDifference;

// Gives each test its own new folder under the system's temporary directory and removes it with
// its contents afterwards, so files from one test cannot reach another. A failed assertion in
// SetUp makes GoogleTest skip the test body, so a tool or bundle that was not built is reported by
// its path.
class RenderTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (renderTool().existsAsFile()) << renderTool().getFullPathName();
        ASSERT_TRUE (vst3Bundle().isDirectory()) << vst3Bundle().getFullPathName();
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("marlune-render-test", "", false);
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::StringArray filesInFolder() const
    {
        juce::StringArray names;
        // Walks subfolders too and lists folders as well as files. Directory order is not fixed,
        // hence the sort, without which two listings of the same content could differ. Names alone
        // are listed; contents need their own check.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getRelativePathFrom (folder));
        names.sort (false);
        return names;
    }

    juce::File folder;
};
} // namespace

// Takes a file through the tool and its decoded samples through processHere, then expects
// identical output. The cases cover float and 16-bit WAV, 16-bit AIFF, three sample rates, four
// block sizes and bypass.
TEST_F (RenderTool, MatchesTheProcessorToTheBit)
{
    struct Case
    {
        const char* name;
        void (*write) (const juce::File&, const juce::AudioBuffer<float>&, int);
        int sampleRate;
        float intensity, apertura;
        bool bypass;
        int blockSize;
    };
    const Case cases[] = {
        { "float.wav", writeFloatWav, 48000, 7.5f, 3.0f, false, 300 },
        { "int16.wav", writeInt16Wav, 44100, 10.0f, 10.0f, false, 512 },
        { "int16.aiff", writeInt16Aiff, 96000, 2.25f, 8.5f, false, 4096 },
        { "bypassed.wav", writeFloatWav, 44100, 9.0f, 9.0f, true, 64 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = folder.getChildFile (c.name);
        const auto output = folder.getChildFile (juce::String ("out-") + c.name + ".wav");
        // The extra 123 frames leave a short last block in each case, for example 44223 = 86 * 512
        // + 191.
        c.write (input, makeMusic (2, c.sampleRate + 123, c.sampleRate), c.sampleRate);

        double rate = 0;
        // The samples as decoded, not as generated, are the starting point: 16-bit storage has
        // rounded them, and the plug-in sees the rounded values.
        const auto decoded = readAudio (input, &rate);
        ASSERT_EQ (decoded.getNumChannels(), 2);
        ASSERT_EQ (rate, (double) c.sampleRate);

        juce::StringArray args { input.getFullPathName(), output.getFullPathName(), "--intensity", juce::String (c.intensity), "--apertura", juce::String (c.apertura), "--block-size", juce::String (c.blockSize) };
        if (c.bypass)
            args.add ("--bypass");

        const auto run = runTool (args);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("correlation L-R")) << run.output;
        EXPECT_TRUE (run.output.contains ("x real time")) << run.output;

        double outputRate = 0;
        const auto rendered = readAudio (output, &outputRate);
        EXPECT_EQ (outputRate, (double) c.sampleRate);
        const auto expected = processHere (decoded, rate, c.intensity, c.apertura, c.bypass, c.blockSize);
        EXPECT_EQ (firstDifference (rendered, expected), -1);

        // Catches what the comparison above cannot: if the processing did nothing on both sides,
        // they would agree and still be wrong. Bypass has to give back the input; the other
        // settings have to change it.
        if (c.bypass)
            EXPECT_EQ (firstDifference (rendered, decoded), -1);
        else
            EXPECT_NE (firstDifference (rendered, decoded), -1);

        // The report's correlations are those of the two files.
        auto correlation = [] (const juce::AudioBuffer<float>& a)
        {
            double lr = 0, ll = 0, rr = 0;
            for (int i = 0; i < a.getNumSamples(); ++i)
            {
                lr += (double) a.getSample (0, i) * a.getSample (1, i);
                ll += (double) a.getSample (0, i) * a.getSample (0, i);
                rr += (double) a.getSample (1, i) * a.getSample (1, i);
            }
            return lr / std::sqrt (ll * rr);
        };
        const auto figures = correlationFigures (run.output);
        ASSERT_EQ (figures.size(), 2) << run.output;
        // The tolerance is half a unit in the third decimal, which leaves room for figures rounded
        // to three places in the text.
        EXPECT_NEAR (figures[0].getDoubleValue(), correlation (decoded), 0.0005) << run.output;
        EXPECT_NEAR (figures[1].getDoubleValue(), correlation (rendered), 0.0005) << run.output;
    }
}

TEST_F (RenderTool, PassesMonoThroughWithAWarning)
{
    const auto input = folder.getChildFile ("mono.wav");
    const auto output = folder.getChildFile ("mono-out.wav");
    writeInt16Wav (input, makeMusic (1, 30000, 44100.0), 44100);

    // Both settings are at their maximum, so that processing of the single channel would show.
    // Mono is a warning and not an error: the exit code stays 0 and the samples come back as
    // decoded.
    const auto run = runTool ({ input.getFullPathName(), output.getFullPathName(), "--intensity", "10", "--apertura", "10" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("warning: '" + input.getFullPathName() + "' is mono")) << run.output;

    const auto rendered = readAudio (output);
    EXPECT_EQ (rendered.getNumChannels(), 1);
    EXPECT_EQ (firstDifference (rendered, readAudio (input)), -1);
}

// Runs the tool once per bad command line and expects a non-zero exit, one prefixed line with the
// right wording, and a folder whose file list, earlier output and input are as before. A last good
// run shows that the same output path can be replaced.
TEST_F (RenderTool, RefusesBadInputWithOneLineAndTouchesNothing)
{
    const auto input = folder.getChildFile ("in.wav");
    // Float samples survive the round trip exactly, so the file can later be compared with a fresh
    // makeMusic call of the same arguments.
    writeFloatWav (input, makeMusic (2, 4800, 48000.0), 48000);
    const auto in = input.getFullPathName();

    const auto existing = folder.getChildFile ("existing.wav");
    // Many of the cases name this file as their output. A tool that opened it before checking its
    // arguments would lose the text.
    ASSERT_TRUE (existing.replaceWithText ("an earlier render, to be kept"));
    const auto out = existing.getFullPathName();

    folder.getChildFile ("notes.wav").replaceWithText ("not audio");
    folder.getChildFile ("fake.clap").replaceWithText ("not a library");
    folder.getChildFile ("a-file").replaceWithText ("plain file");
    writeInt16Wav (folder.getChildFile ("three.wav"), makeMusic (3, 100, 44100.0), 44100);
    folder.getChildFile ("sub").createDirectory();
    const auto inputSymlink = folder.getChildFile ("link-to-in.wav");
    // This link and the detour through sub are other names for the input; a plain comparison of
    // path strings would miss them, and the render would overwrite its own source.
    ASSERT_TRUE (input.createSymbolicLink (inputSymlink, true));

    auto path = [this] (const char* name)
    { return folder.getChildFile (name).getFullPathName(); };

    struct Case
    {
        const char* name;
        juce::StringArray args;
        juce::String expected;
        // False where the arguments bring their own --plugin, so that the option is not given
        // twice.
        bool withPlugin = true;
    };
    // Expected texts are matched as substrings. The value -2 also checks that something starting
    // with a dash after --apertura is read as its value and not as an option.
    const Case cases[] = {
        { "missing input", { path ("absent.wav"), out }, "cannot read '" + path ("absent.wav") + "': no such file" },
        { "input is a folder", { path ("sub"), out }, "it is a folder" },
        { "unreadable input", { path ("notes.wav"), out }, "not an audio file this tool can decode (WAV, AIFF)" },
        { "three channels", { path ("three.wav"), out }, "it has 3 channels; the plug-in takes mono or stereo" },
        { "unknown flag", { in, out, "--width", "3" }, "unknown option '--width'" },
        { "intensity too high", { in, out, "--intensity", "10.5" }, "--intensity must be a number from 1 to 10 (got '10.5')" },
        { "intensity too low", { in, out, "--intensity", "0" }, "--intensity must be a number from 1 to 10 (got '0')" },
        { "intensity not a number", { in, out, "--intensity", "loud" }, "--intensity must be a number from 1 to 10 (got 'loud')" },
        { "apertura out of range", { in, out, "--apertura", "-2" }, "--apertura must be a number from 1 to 10 (got '-2')" },
        { "apertura without value", { in, out, "--apertura" }, "--apertura needs a value" },
        { "block size zero", { in, out, "--block-size", "0" }, "--block-size must be a number from 1 to 65536 (got '0')" },
        { "block size fractional", { in, out, "--block-size", "12.5" }, "--block-size must be a whole number from 1 to 65536" },
        { "output is the input", { in, in }, "is the input file" },
        { "output is the input by another path", { in, folder.getFullPathName() + "/sub/../in.wav" }, "is the input file" },
        { "output is a link to the input", { in, inputSymlink.getFullPathName() }, "is the input file" },
        { "output folder missing", { in, path ("nowhere/out.wav") }, "folder '" + path ("nowhere") + "' does not exist" },
        { "output folder is a file", { in, path ("a-file/out.wav") }, "does not exist" },
        { "output is a folder", { in, path ("sub") }, "it is a folder" },
        { "only one file", { in }, "no output file given" },
        { "three files", { in, out, path ("x.wav") }, "too many files given" },
        { "plug-in missing", { in, out, "--plugin", path ("none.vst3") }, "no plug-in at '" + path ("none.vst3") + "'", false },
        { "plug-in is not one", { in, out, "--plugin", path ("sub") }, "no VST3 plug-in found in", false },
        { "picture without value", { in, out, "--picture" }, "--picture needs a value" },
        { "picture is the output", { in, out, "--picture", out }, "would replace the input or the output" },
        { "picture is the input", { in, out, "--picture", in }, "would replace the input or the output" },
        { "picture is a folder", { in, out, "--picture", path ("sub") }, "cannot write the picture '" + path ("sub") + "': it is a folder" },
        { "picture folder missing", { in, out, "--picture", path ("nowhere/p.png") }, "folder '" + path ("nowhere") + "' does not exist" },
        { "CLAP is not one", { in, out, "--plugin", path ("fake.clap") }, "cannot load the plug-in from '" + path ("fake.clap") + "'", false },
    };

    const auto filesBefore = filesInFolder();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto run = runTool (c.args, c.withPlugin);
        EXPECT_NE (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.startsWith ("marlune-render: ")) << run.output;
        EXPECT_TRUE (run.output.contains (c.expected)) << run.output;
        EXPECT_EQ (run.output.trimEnd().indexOfChar ('\n'), -1) << "more than one line: " << run.output;

        // Nothing lost, nothing left behind.
        EXPECT_EQ (existing.loadFileAsString(), "an earlier render, to be kept");
        EXPECT_EQ (filesInFolder(), filesBefore);
        EXPECT_EQ (firstDifference (readAudio (input), makeMusic (2, 4800, 48000.0)), -1);
    }

    // A good run replaces the earlier output in one step.
    const auto run = runTool ({ in, out });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // The result has the 4800 frames of the input, with no tail added, and the unchanged list
    // below shows no temporary file beside it.
    EXPECT_EQ (readAudio (existing).getNumSamples(), 4800);
    EXPECT_EQ (filesInFolder(), filesBefore);
}

// The demo is given no input file: the tool writes a clip, its render and a picture into the named
// folder, which does not exist beforehand.
TEST_F (RenderTool, DemoWidensASyntheticClip)
{
    const auto demo = folder.getChildFile ("demo");
    const auto run = runTool ({ "--demo", demo.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    double rate = 0;
    const auto input = readAudio (demo.getChildFile ("demo-input.wav"), &rate);
    const auto output = readAudio (demo.getChildFile ("demo-widened.wav"));
    ASSERT_EQ (input.getNumChannels(), 2);
    EXPECT_GE (input.getNumSamples() / rate, 3.0);
    // Intensity 8, apertura 10 and blocks of 512 have to be the settings the demo renders with; a
    // change to the tool's demo needs the same change here.
    EXPECT_EQ (firstDifference (output, processHere (input, rate, 8.0f, 10.0f, false, 512)), -1);

    const auto figures = correlationFigures (run.output);
    ASSERT_EQ (figures.size(), 2) << run.output;
    EXPECT_GT (figures[0].getDoubleValue(), 0.5) << "the clip has a stereo image that is clearly narrower than wide";
    EXPECT_LT (figures[1].getDoubleValue(), figures[0].getDoubleValue() - 0.2) << "and the render widens it";

    // Its picture beside the report shows the output reaching wider than the input.
    EXPECT_TRUE (run.output.contains ("picture  " + demo.getChildFile ("demo-picture.png").getFullPathName())) << run.output;
    const auto picture = juce::ImageFileFormat::loadFrom (demo.getChildFile ("demo-picture.png"));
    ASSERT_TRUE (picture.isValid());
    const auto in = readScope (picture, 0), out = readScope (picture, 1);
    // The two scopes share a scale, so their spreads in pixels can be compared directly.
    EXPECT_GT (out.across, 1.3 * in.across) << "input: " << in << "; output: " << out;
}

TEST_F (RenderTool, PictureShowsHowTheStereoImageChanged)
{
    const auto frames = 48000;
    const auto music = makeMusic (1, frames, 48000.0);

    // The same signal on both sides, only on the left, and a file with one channel.
    juce::AudioBuffer<float> centred (2, frames), leftOnly (2, frames);
    centred.copyFrom (0, 0, music, 0, 0, frames);
    centred.copyFrom (1, 0, music, 0, 0, frames);
    leftOnly.copyFrom (0, 0, music, 0, 0, frames);
    // A new AudioBuffer holds uninitialised memory, so the right channel has to be cleared.
    leftOnly.clear (1, 0, frames);

    enum class Shape
    {
        upright, // a vertical line: the same on both sides
        wide, // a cloud that reaches well across
        onLeft // a line on the upper-left diagonal
    };

    struct Case
    {
        const char* name;
        const juce::AudioBuffer<float>* audio;
        juce::StringArray settings;
        Shape input, output;
    };
    const Case cases[] = {
        { "centred, fully widened", &centred, { "--intensity", "10", "--apertura", "10" }, Shape::upright, Shape::wide },
        { "centred, bypassed", &centred, { "--intensity", "10", "--apertura", "10", "--bypass" }, Shape::upright, Shape::upright },
        { "left only, bypassed", &leftOnly, { "--bypass" }, Shape::onLeft, Shape::onLeft },
        { "mono file, passed through", &music, { "--intensity", "10", "--apertura", "10" }, Shape::upright, Shape::upright },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = folder.getChildFile ("in.wav");
        const auto picture = folder.getChildFile ("picture.png");
        writeFloatWav (input, *c.audio, 48000);
        auto args = c.settings;
        args.addArray ({ input.getFullPathName(), folder.getChildFile ("out.wav").getFullPathName(), "--picture", picture.getFullPathName() });

        const auto run = runTool (args);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("picture  " + picture.getFullPathName())) << run.output;

        const auto image = juce::ImageFileFormat::loadFrom (picture);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), StereoPicture::width);
        EXPECT_EQ (image.getHeight(), StereoPicture::height);

        for (const auto& [index, shape] : { std::pair { 0, c.input }, std::pair { 1, c.output } })
        {
            // With no points the spread is 0 and the upright check would pass, so the count is
            // asserted before the shape is judged.
            const auto scope = readScope (image, index);
            SCOPED_TRACE (::testing::Message() << (index == 0 ? "input: " : "output: ") << scope);
            const auto size = (double) StereoPicture::scopeArea (index).getWidth();

            // Drawn, and large: the scale fits the louder of the two signals.
            ASSERT_GT (scope.points, 200);
            EXPECT_GT (juce::jmax (scope.across, scope.up), 0.08 * size);

            switch (shape)
            {
                case Shape::upright:
                    // This limit is in pixels, not relative to the size. With a quarter of the
                    // points one column off centre the spread is sqrt (0.25) = 0.5, so fewer than
                    // that may stray.
                    EXPECT_LT (scope.across, 0.5);
                    break;
                case Shape::wide:
                    // Wide needs both: a reach of over a tenth of the square, and a shape more
                    // than 0.3 times as broad as it is tall, so a tall line that is merely thick
                    // does not pass.
                    EXPECT_GT (scope.across, 0.1 * size);
                    EXPECT_GT (scope.across, 0.3 * scope.up);
                    break;
                case Shape::onLeft:
                    // Equal spreads alone would also fit a round cloud or the other diagonal. The
                    // ratio diagonal / (across * up) is 1 on the L diagonal, near 0 for a round
                    // cloud and -1 on the opposite diagonal.
                    EXPECT_NEAR (scope.across, scope.up, 0.05 * scope.up);
                    EXPECT_GT (scope.diagonal, 0.9 * scope.across * scope.up);
                    break;
            }
        }
    }
}

// Through the CLAP (our own CLAP host in the tool) the demo, an uneven setting in odd-sized blocks
// and a mono file come out as through the VST3, to the bit.
TEST_F (RenderTool, ClapRendersAsTheVst3)
{
    const juce::File clap (MARLUNE_CLAP_FILE);
    ASSERT_TRUE (clap.existsAsFile()) << clap.getFullPathName();

    for (const auto& [name, plugin] : { std::make_pair ("vst3", vst3Bundle()), std::make_pair ("clap", clap) })
    {
        const auto run = runTool ({ "--demo", folder.getChildFile (juce::String ("demo-") + name).getFullPathName() }, true, plugin);
        ASSERT_EQ (run.exitCode, 0) << run.output;
    }
    const auto vst3Demo = readAudio (folder.getChildFile ("demo-vst3/demo-widened.wav"));
    // Rules out that the comparison below is made between two empty buffers, which is what
    // readAudio gives for files it cannot decode.
    EXPECT_GT (vst3Demo.getNumSamples(), 0);
    EXPECT_EQ (firstDifference (readAudio (folder.getChildFile ("demo-clap/demo-widened.wav")), vst3Demo), -1);

    struct Case
    {
        const char* name;
        int channels;
        juce::StringArray setting;
    };
    // 44100 frames in blocks of 333 end with a block of 144, and in blocks of 64 with one of 4.
    // The mono case leaves the block size to the tool.
    const Case cases[] = { { "uneven", 2, { "--intensity", "3.7", "--apertura", "5.5", "--block-size", "333" } },
                           { "bypassed", 2, { "--intensity", "9", "--bypass", "--block-size", "64" } },
                           { "mono", 1, { "--intensity", "10", "--apertura", "10" } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = folder.getChildFile (juce::String (c.name) + ".wav");
        writeFloatWav (input, makeMusic (c.channels, 44100, 44100.0), 44100);
        juce::AudioBuffer<float> renders[2];
        for (int i = 0; i < 2; ++i)
        {
            const auto output = folder.getChildFile (juce::String (c.name) + (i == 0 ? "-vst3.wav" : "-clap.wav"));
            auto args = c.setting;
            args.insert (0, output.getFullPathName());
            args.insert (0, input.getFullPathName());
            const auto run = runTool (args, true, i == 0 ? vst3Bundle() : clap);
            ASSERT_EQ (run.exitCode, 0) << run.output;
            renders[i] = readAudio (output);
        }
        EXPECT_EQ (renders[0].getNumChannels(), c.channels);
        // The VST3 render is the reference: the bit-exact test ties it to the processor, and this
        // one ties the CLAP to it.
        EXPECT_EQ (firstDifference (renders[1], renders[0]), -1);
    }
}
