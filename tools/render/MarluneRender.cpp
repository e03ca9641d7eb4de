// marlune-render: renders an audio file through the built Qyx Marlune VST3 bundle, loaded
// through the framework's VST3 hosting exactly as a DAW loads it (or through the CLAP, loaded
// by our own CLAP host), and reports what it did.
//
//   marlune-render IN OUT [--intensity 1..10] [--apertura 1..10] [--bypass]
//                  [--block-size N] [--plugin PATH.vst3|PATH.clap] [--picture FILE.png]
//   marlune-render [--demo DIR] [options]     no files: renders a generated demo clip
#include "CommandLineTool.h"
#include "FloatWavWriter.h"
#include "PluginLoader.h"
#include "StereoPicture.h"
#include "Vst3Location.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

#if JUCE_WINDOWS
#include <io.h>
#else
#include <unistd.h>
#endif

namespace
{
constexpr auto toolName = "marlune-render";
constexpr auto usage = "usage: marlune-render IN OUT [--intensity 1..10] [--apertura 1..10] [--bypass] "
                       "[--block-size 1..65536] [--plugin PATH.vst3|PATH.clap] [--picture FILE.png] | marlune-render [--demo DIR] [options]";

// Set by the SIGINT handler and polled by render() once per block. A handler may do very little,
// and writing a volatile sig_atomic_t is among the things the language allows it.
volatile std::sig_atomic_t interrupted = 0;

using CommandLineTool::Failure;

// What the command line asked for. The two "given" flags exist because an explicit --intensity 1
// looks the same as the default 1; renderDemo() replaces only values that were not given.
struct Options
{
    juce::File input, output;
    std::optional<juce::File> demoFolder;
    std::optional<juce::File> picture;
    float intensity = 1.0f, apertura = 1.0f;
    bool bypass = false;
    int blockSize = 512;
    juce::File plugin = Vst3Location::defaultBundle();
    bool intensityGiven = false, aperturaGiven = false;
};

juce::File resolve (const juce::String& path)
{
    // An absolute path comes back unchanged, since getChildFile() only appends relative ones.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

juce::String quoted (const juce::File& file)
{
    return "'" + file.getFullPathName() + "'";
}

// The whole text must be a number within the range.
double parseNumber (const juce::String& flag, const juce::String& text, double low, double high)
{
    // strtod stops at the first character it cannot use, so end must reach the end of the text:
    // "8" passes and "8x" does not. The range test is written as a negation so that NaN, which
    // fails every comparison, is refused too.
    const auto utf8 = text.trim().toStdString();
    char* end = nullptr;
    const auto value = std::strtod (utf8.c_str(), &end);

    if (utf8.empty() || end != utf8.c_str() + utf8.size() || ! (value >= low && value <= high))
        throw Failure { flag + " must be a number from " + juce::String (low) + " to " + juce::String (high) + " (got '" + text + "')", 2 };
    return value;
}

Options parseArguments (const juce::StringArray& args)
{
    // Options and file names may come in any order, and a repeated option overrides the earlier
    // one. Mistakes found here carry the code 2.
    Options options;
    juce::StringArray files;

    // Moves the caller's index onto the value, so the loop's own increment then steps past it.
    auto valueFor = [&] (int& i) -> juce::String
    {
        if (i + 1 >= args.size())
            throw Failure { args[i] + " needs a value (" + usage + ")", 2 };
        return args[++i];
    };

    for (int i = 0; i < args.size(); ++i)
    {
        // The reference stays bound to the flag while valueFor() advances i, so the messages below
        // still name the flag and not its value.
        const auto& arg = args[i];

        if (arg == "--intensity")
        {
            options.intensity = (float) parseNumber (arg, valueFor (i), 1.0, 10.0);
            options.intensityGiven = true;
        }
        else if (arg == "--apertura")
        {
            options.apertura = (float) parseNumber (arg, valueFor (i), 1.0, 10.0);
            options.aperturaGiven = true;
        }
        else if (arg == "--bypass")
            options.bypass = true;
        else if (arg == "--block-size")
        {
            const auto text = valueFor (i);
            const auto value = parseNumber (arg, text, 1.0, 65536.0);
            // True only for a fraction: 512.5 is above its floor of 512, while 512 equals its own.
            // After this and the range check the conversion to int is exact.
            if (value > std::floor (value))
                throw Failure { "--block-size must be a whole number from 1 to 65536 (got '" + text + "')", 2 };
            options.blockSize = (int) value;
        }
        else if (arg == "--plugin")
            options.plugin = resolve (valueFor (i));
        else if (arg == "--demo")
            options.demoFolder = resolve (valueFor (i));
        else if (arg == "--picture")
            options.picture = resolve (valueFor (i));
        else if (arg.startsWith ("-") && arg.length() > 1)
            throw Failure { "unknown option '" + arg + "' (" + usage + ")", 2 };
        else
            files.add (arg);
    }

    // A lone "-" counts as a file name above, so it is refused here as well.
    if (options.demoFolder.has_value() && ! files.isEmpty())
        throw Failure { "--demo makes its own input; give no files with it", 2 };

    // Without files there is always a demo folder from here on, and run() chooses between
    // renderDemo() and render() by that alone.
    if (files.isEmpty())
    {
        if (! options.demoFolder.has_value())
            options.demoFolder = resolve ("marlune-demo");
    }
    else if (files.size() == 2)
    {
        options.input = resolve (files[0]);
        options.output = resolve (files[1]);
    }
    else
    {
        throw Failure { (files.size() == 1 ? "no output file given (" : "too many files given (") + juce::String (usage) + ")", 2 };
    }

    return options;
}

//==============================================================================
bool isSameFile (const juce::File& a, const juce::File& b)
{
    // Comparing paths catches two equal names even when no such file exists yet. equivalent() also
    // catches one file reached by two names, such as a link, but needs files that exist; the
    // error_code overloads return false on failure instead of throwing.
    std::error_code error;
    const std::filesystem::path pathA (a.getFullPathName().toStdString()), pathB (b.getFullPathName().toStdString());
    return a == b || (std::filesystem::exists (pathB, error) && std::filesystem::equivalent (pathA, pathB, error));
}

std::unique_ptr<juce::AudioFormatReader> openInput (juce::AudioFormatManager& formats, const juce::File& input)
{
    if (! input.exists())
        throw Failure { "cannot read " + quoted (input) + ": no such file" };
    if (input.isDirectory())
        throw Failure { "cannot read " + quoted (input) + ": it is a folder" };

    auto stream = input.createInputStream();
    if (stream == nullptr)
        throw Failure { "cannot read " + quoted (input) + ": permission denied or unreadable" };

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));
    if (reader == nullptr)
    {
        // Only the first word of each format's name is listed, so "WAV file" becomes "WAV".
        juce::StringArray known;
        for (int i = 0; i < formats.getNumKnownFormats(); ++i)
            known.add (formats.getKnownFormat (i)->getFormatName().upToFirstOccurrenceOf (" ", false, false));
        throw Failure { "cannot read " + quoted (input) + ": not an audio file this tool can decode (" + known.joinIntoString (", ") + ")" };
    }
    // Checked before the length, whose limit depends on the channel count, and relied on by the
    // code after it, which knows only mono and stereo.
    if (reader->numChannels < 1 || reader->numChannels > 2)
        throw Failure { "cannot render " + quoted (input) + ": it has " + juce::String (reader->numChannels) + " channels; the plug-in takes mono or stereo" };
    if (reader->sampleRate < 8000.0 || reader->sampleRate > 768000.0)
        throw Failure { "cannot render " + quoted (input) + ": sample rate " + juce::String (reader->sampleRate) + " Hz is outside 8000 to 768000 Hz" };
    // Refusing here spares a long render that the writer would reject near its end. At 48 kHz the
    // stereo limit is a little over three hours.
    if (reader->lengthInSamples > FloatWavWriter::getMaximumFrames ((int) reader->numChannels))
        throw Failure { "cannot render " + quoted (input) + ": the result would be too long for a WAV file" };
    return reader;
}

std::unique_ptr<juce::AudioPluginInstance> openPlugin (const juce::File& bundle, double sampleRate, int blockSize)
{
    // The loader lives only for this call; the instance is handed to the caller and outlives it.
    const PluginLoader loader (bundle, toolName);
    juce::String error;
    auto instance = loader.createInstance (error, sampleRate, blockSize);
    if (instance == nullptr)
        throw Failure { "cannot load the plug-in from " + quoted (bundle) + ": " + error };
    return instance;
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle, double sampleRate, int blockSize, int numChannels)
{
    if (! bundle.exists())
        throw Failure { "no plug-in at " + quoted (bundle) + " (build and install it, or pass --plugin PATH.vst3)" };

    auto instance = openPlugin (bundle, sampleRate, blockSize);

    // Input and output get the same set, because each block is processed in place in one buffer.
    // The layout is settled here, before render() calls prepareToPlay().
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! instance->setBusesLayout (layout))
        throw Failure { "the plug-in in " + quoted (bundle) + " refuses a " + set.getDescription() + " layout" };

    return instance;
}

void setParameter (juce::AudioPluginInstance& instance, const juce::String& name, const juce::String& value)
{
    for (auto* parameter : instance.getParameters())
    {
        // The framework's VST3 layer adds a host bypass of the same name as ours: skip it.
        if (parameter != instance.getBypassParameter() && parameter->getName (100) == name)
        {
            // The value travels as text and the plug-in converts it to the normalised 0 to 1 that
            // the framework expects, so this tool needs no knowledge of the parameter's range or
            // curve. The first parameter with the name is taken.
            parameter->setValueNotifyingHost (parameter->getValueForText (value));
            return;
        }
    }
    throw Failure { "the loaded plug-in has no parameter '" + name + "': is it Qyx Marlune?" };
}

//==============================================================================
/** Level and correlation figures of a whole file, gathered block by block. */
struct Statistics
{
    explicit Statistics (int channels)
        : stereo (channels > 1) {}

    // For mono both pointers read channel 0, so the right-hand figures merely mirror the left and
    // levels() leaves them out. Samples are widened to double before multiplying, which keeps the
    // sums accurate over long files.
    void add (const juce::AudioBuffer<float>& buffer, int numSamples)
    {
        const auto* l = buffer.getReadPointer (0);
        const auto* r = buffer.getReadPointer (stereo ? 1 : 0);
        for (int i = 0; i < numSamples; ++i)
        {
            sumLL += (double) l[i] * l[i];
            sumRR += (double) r[i] * r[i];
            sumLR += (double) l[i] * r[i];
            peakL = juce::jmax (peakL, std::abs (l[i]));
            peakR = juce::jmax (peakR, std::abs (r[i]));
        }
        frames += numSamples;
    }

    juce::String correlation() const
    {
        // The cross sum divided by the geometric mean of the two energies, which takes level out
        // of the result. If the right channel is half the left, sums of LL 4, RR 1 and LR 2 give 2
        // / sqrt (4) = 1.000; an inverted right channel would give -1.000. Silence in either
        // channel makes the denominator zero, hence the test below.
        const auto denominator = std::sqrt (sumLL * sumRR);
        if (! stereo)
            return "n/a (mono)";
        return denominator > 0.0 ? juce::String (sumLR / denominator, 3) : juce::String ("n/a (silent)");
    }

    juce::String peaks() const { return levels (peakL, peakR); }

    juce::String rms() const
    {
        // At least one frame is assumed, so an empty file divides 0 by 1 and shows -inf rather
        // than NaN.
        const auto n = (double) juce::jmax ((juce::int64) 1, frames);
        return levels (std::sqrt (sumLL / n), std::sqrt (sumRR / n));
    }

private:
    static juce::String decibels (double gain)
    {
        // A gain of 0.5 prints as -6.0. Zero is handled apart, since otherwise it would show the
        // -200 floor as if it had been measured.
        return gain > 0.0 ? juce::String (juce::Decibels::gainToDecibels (gain, -200.0), 1) : juce::String ("-inf");
    }

    juce::String levels (double left, double right) const
    {
        return stereo ? decibels (left) + " / " + decibels (right) : decibels (left);
    }

    bool stereo;
    double sumLL = 0, sumRR = 0, sumLR = 0;
    float peakL = 0, peakR = 0;
    juce::int64 frames = 0;
};

bool isTerminal()
{
#if JUCE_WINDOWS
    return _isatty (_fileno (stderr)) != 0;
#else
    return isatty (fileno (stderr)) != 0;
#endif
}

class ProgressBar
{
public:
    // Drawn only when stderr is a terminal, so redirected output gets no carriage returns, and
    // only for more than five seconds of audio.
    ProgressBar (juce::int64 totalFrames, double sampleRate)
        : total (totalFrames), shown (isTerminal() && (double) totalFrames / sampleRate > 5.0)
    {
    }

    ~ProgressBar()
    {
        // The bar is at most 57 characters wide, so 60 spaces wipe it. Being in the destructor,
        // this also happens when a Failure unwinds render().
        if (shown && lastPercent >= 0)
            std::cerr << "\r" << juce::String::repeatedString (" ", 60) << "\r" << std::flush;
    }

    void update (juce::int64 done)
    {
        // Multiplying first keeps the integer division useful: 24000 of 96000 frames gives 25,
        // drawn as 10 of 40 marks. Nothing is printed until the percentage changes, however small
        // the blocks are.
        const auto percent = total > 0 ? (int) (100 * done / total) : 100;
        if (! shown || percent == lastPercent)
            return;

        lastPercent = percent;
        const auto filled = percent * 40 / 100;
        std::cerr << "\rrendering [" << juce::String::repeatedString ("#", filled) << juce::String::repeatedString (".", 40 - filled)
                  << "] " << percent << "%" << std::flush;
    }

private:
    juce::int64 total;
    bool shown;
    int lastPercent = -1;

    JUCE_DECLARE_NON_COPYABLE (ProgressBar)
};

//==============================================================================
int render (const Options& options)
{
    // The checks on names and folders come before any rendering, so a bad destination costs no
    // waiting.
    if (isSameFile (options.input, options.output))
        throw Failure { "the output " + quoted (options.output) + " is the input file; choose another name", 2 };
    if (options.output.isDirectory())
        throw Failure { "cannot write " + quoted (options.output) + ": it is a folder" };
    if (options.picture.has_value())
    {
        const auto& picture = *options.picture;
        // The picture is put in place after the audio, so sharing a name with the output would
        // overwrite the fresh render.
        if (isSameFile (options.input, picture) || isSameFile (options.output, picture))
            throw Failure { "the picture " + quoted (picture) + " would replace the input or the output; choose another name", 2 };
        if (picture.isDirectory())
            throw Failure { "cannot write the picture " + quoted (picture) + ": it is a folder" };
        if (! picture.getParentDirectory().isDirectory())
            throw Failure { "cannot write the picture " + quoted (picture) + ": folder " + quoted (picture.getParentDirectory()) + " does not exist" };
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto reader = openInput (formats, options.input);

    const auto folder = options.output.getParentDirectory();
    if (! folder.isDirectory())
        throw Failure { "cannot write " + quoted (options.output) + ": folder " + quoted (folder) + " does not exist" };

    // Everything goes to a hidden file beside the output, renamed over it only on success.
    juce::TemporaryFile temporary (options.output, juce::TemporaryFile::useHiddenFile);
    // Held by pointer so that it can be closed before the rename, while the temporary file object
    // still exists. If render() throws, that object's destructor deletes the hidden file and the
    // existing output stays untouched.
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
    if (! stream->openedOk())
        throw Failure { "cannot write in " + quoted (folder) + ": " + stream->getStatus().getErrorMessage() };

    const auto numChannels = (int) reader->numChannels;
    const auto sampleRate = reader->sampleRate;
    const auto blockSize = options.blockSize;
    // The plug-in runs at the file's own rate and channel count; nothing is resampled.
    auto plugin = loadPlugin (options.plugin, sampleRate, blockSize, numChannels);

    if (numChannels == 1)
        std::cerr << toolName << ": warning: " << quoted (options.input) << " is mono; the plug-in passes mono audio through unchanged" << std::endl;

    plugin->prepareToPlay (sampleRate, blockSize);
    // These names must match the plug-in's parameters exactly, or setParameter() throws. They are
    // set before the pre-roll, which gives the ramps time to arrive.
    setParameter (*plugin, "Intensidad", juce::String (options.intensity));
    setParameter (*plugin, "Apertura", juce::String (options.apertura));
    setParameter (*plugin, "Bypass", options.bypass ? "On" : "Off");

    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;

    // A moment of silence first lets the plug-in's gain ramps reach the chosen setting, so the
    // file starts exactly as a steady stream at that setting would (silence leaves its delay
    // lines as empty as they were).
    for (auto preRoll = (int) std::ceil (0.1 * sampleRate); preRoll > 0; preRoll -= blockSize)
    {
        // A view onto the shared buffer, without a copy, shortened for the last round. At 48 kHz
        // and blocks of 512 the 4800 frames are nine full blocks and one of 192. The result is
        // neither measured nor written.
        juce::AudioBuffer<float> silence (buffer.getArrayOfWritePointers(), numChannels, juce::jmin (blockSize, preRoll));
        silence.clear();
        plugin->processBlock (silence, midi);
    }

    // This writes the header at once, with sizes of zero until finish() runs.
    FloatWavWriter writer (*stream, sampleRate, numChannels);
    Statistics before (numChannels), after (numChannels);
    std::optional<StereoPicture> picture;
    if (options.picture.has_value())
        picture.emplace (sampleRate, reader->lengthInSamples, numChannels);
    ProgressBar progress (reader->lengthInSamples, sampleRate);
    // Taken after loading and pre-roll, so the reported speed covers only the loop below,
    // including its file reading, measuring and writing.
    const auto started = juce::Time::getMillisecondCounterHiRes();

    for (juce::int64 position = 0; position < reader->lengthInSamples; position += blockSize)
    {
        // Polled between blocks, so an interruption waits for the current one to finish. Throwing
        // lets the destructors tidy up; 130 is the shell convention of 128 plus the signal number
        // 2.
        if (interrupted != 0)
            throw Failure { "interrupted; " + quoted (options.output) + " was left as it was", 130 };

        // The last block holds what is left: 1000 frames in blocks of 512 are processed as 512 and
        // 488. The plug-in is therefore given the true length and no padding.
        const auto length = (int) juce::jmin ((juce::int64) blockSize, reader->lengthInSamples - position);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), numChannels, length);

        if (! reader->read (&block, 0, length, position, true, true))
            throw Failure { "cannot read " + quoted (options.input) + ": the file ends early or is damaged" };

        // The order matters because the plug-in overwrites the block: the input has to be measured
        // and drawn before processBlock(), the output after it.
        before.add (block, length);
        if (picture.has_value())
            picture->addInput (block, length);
        plugin->processBlock (block, midi);
        after.add (block, length);
        if (picture.has_value())
            picture->addOutput (block, length);

        if (! writer.write (block, length))
            throw Failure { "cannot write " + quoted (options.output) + ": " + stream->getStatus().getErrorMessage() + " (disk full?)" };

        progress.update (position + length);
    }

    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    plugin->releaseResources();

    // Without this the header would keep its zero sizes. It must come before the stream is closed,
    // as the writer only holds a reference to it.
    if (! writer.finish())
        throw Failure { "cannot write " + quoted (options.output) + ": " + stream->getStatus().getErrorMessage() + " (disk full?)" };
    // Closes the file ahead of the rename; an open file cannot be replaced on Windows. The writer
    // must not be used from here on.
    stream.reset();

    const auto duration = (double) reader->lengthInSamples / sampleRate;
    const auto knobs = "Intensidad " + juce::String (options.intensity) + ", Apertura " + juce::String (options.apertura)
                       + ", Bypass " + (options.bypass ? "on" : "off");
    const auto setting = knobs + " (blocks of " + juce::String (blockSize) + ")";

    // The picture is written beside its final name too; both files are put in place only
    // once both are complete.
    std::optional<juce::TemporaryFile> pictureFile;
    if (picture.has_value())
    {
        // The arrow is spelled in UTF-8 bytes and wrapped, because juce::String takes a plain char
        // pointer to be ASCII.
        const auto arrow = juce::String (juce::CharPointer_UTF8 (" \xe2\x86\x92 "));
        const auto image = picture->draw ("Qyx Marlune: " + knobs,
                                          options.input.getFileName() + arrow + options.output.getFileName() + "   " + juce::String (sampleRate) + " Hz, "
                                              + (numChannels == 1 ? "mono" : "stereo") + ", " + juce::String (duration, 2) + " s");
        // The optional lives outside this block so that the hidden file survives until the rename,
        // while the stream is local and closes at the end of the block.
        pictureFile.emplace (*options.picture, juce::TemporaryFile::useHiddenFile);
        juce::FileOutputStream pictureStream (pictureFile->getFile());
        const auto written = pictureStream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, pictureStream);
        // Flushing before asking for the status brings out errors in data that was still buffered,
        // such as a full disk.
        pictureStream.flush();
        if (! written || pictureStream.getStatus().failed())
            throw Failure { "cannot write the picture " + quoted (*options.picture) + ": " + pictureStream.getStatus().getErrorMessage() + " (disk full?)" };
    }

    // Both files are complete by now. The audio goes first, so if the picture's rename fails the
    // new audio is already in place.
    if (! temporary.overwriteTargetFileWithTemporary())
        throw Failure { "cannot replace " + quoted (options.output) + " with the rendered file" };
    if (pictureFile.has_value() && ! pictureFile->overwriteTargetFileWithTemporary())
        throw Failure { "cannot replace " + quoted (*options.picture) + " with the picture" };
    auto row = [] (const juce::String& label, const juce::String& in, const juce::String& out)
    {
        // Padding to fixed widths lines up the columns; a longer text is not cut but pushes the
        // rest along.
        return "  " + label.paddedRight (' ', 22) + in.paddedRight (' ', 16) + out + "\n";
    };

    std::cout << "Rendered through " << options.plugin.getFullPathName() << "\n"
              << "  input    " << options.input.getFullPathName() << "  (" << sampleRate << " Hz, "
              << (numChannels == 1 ? "mono" : "stereo") << ", " << juce::String (duration, 2) << " s)\n"
              << "  output   " << options.output.getFullPathName() << "  (32-bit float WAV)\n"
              << (options.picture.has_value() ? "  picture  " + options.picture->getFullPathName() + "  (input and output stereo image)\n" : juce::String())
              << "  setting  " << setting << "\n\n"
              << row ("", "input", "output")
              << row ("correlation L-R", before.correlation(), after.correlation())
              << row (numChannels == 1 ? "peak (dBFS)" : "peak L / R (dBFS)", before.peaks(), after.peaks())
              << row (numChannels == 1 ? "RMS (dBFS)" : "RMS L / R (dBFS)", before.rms(), after.rms())
              << "  speed                 " << juce::roundToInt (duration / juce::jmax (seconds, 1e-6)) << "x real time\n"
              << std::flush;
    return 0;
}

//==============================================================================
/** A few seconds of plucked notes over a soft pad, with the two channels voiced
    differently, so that there is a stereo image to widen.
*/
void writeDemoClip (const juce::File& file, double sampleRate, double seconds)
{
    const auto frames = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> clip (2, frames);
    clip.clear();

    const double notes[] = { 220.0, 277.18, 329.63, 440.0, 329.63, 277.18, 246.94, 369.99 };
    // At 48 kHz a note lasts 18000 frames, so the eight notes take 3 seconds and a 6-second clip
    // plays them twice.
    const auto noteLength = (int) (0.375 * sampleRate);
    const auto twoPi = juce::MathConstants<double>::twoPi;

    for (int i = 0; i < frames; ++i)
    {
        const auto t = i / sampleRate;
        const auto note = (i / noteLength) % (int) std::size (notes);
        const auto age = (i % noteLength) / sampleRate;
        const auto f = notes[note];
        // The second factor is a linear attack that reaches 1 after 2.5 ms and prevents a click at
        // each note's start. The first decays to exp (-2.25), about 0.11, by the end of the 0.375
        // seconds.
        const auto envelope = std::exp (-age * 6.0) * std::min (1.0, age * 400.0);
        const auto pluck = envelope * (std::sin (twoPi * f * t) + 0.3 * std::sin (twoPi * 2.0 * f * t));
        // Even notes lean left with gains of 1.35 and 0.65, odd ones lean right by the same
        // amount.
        const auto pan = (note % 2 == 0) ? 0.35 : -0.35;
        const auto padL = 0.12 * std::sin (twoPi * 110.0 * t) + 0.08 * std::sin (twoPi * 164.81 * t);
        // The right pad starts 0.6 radians apart in its low tone and has its upper tone 0.79 Hz
        // higher, so the phase between the channels drifts and their correlation keeps changing.
        const auto padR = 0.12 * std::sin (twoPi * 110.0 * t + 0.6) + 0.08 * std::sin (twoPi * 165.6 * t);

        // The levels cannot clip: a pluck reaches at most 1.3, so 0.4 * 1.3 * 1.35 = 0.702, and
        // the pad adds no more than 0.2.
        clip.setSample (0, i, (float) (0.4 * pluck * (1.0 + pan) + padL));
        clip.setSample (1, i, (float) (0.4 * pluck * (1.0 - pan) + padR));
    }

    // Fades of 2400 frames at 48 kHz keep the clip from starting or ending with a click. The clip
    // must be at least that long.
    const auto fadeLength = (int) (0.05 * sampleRate);
    clip.applyGainRamp (0, fadeLength, 0.0f, 1.0f);
    clip.applyGainRamp (frames - fadeLength, fadeLength, 1.0f, 0.0f);

    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    {
        // The inner scope closes the stream before the hidden file is moved over the final name.
        juce::FileOutputStream stream (temporary.getFile());
        FloatWavWriter writer (stream, sampleRate, 2);
        if (! stream.openedOk() || ! writer.write (clip, frames) || ! writer.finish())
            throw Failure { "cannot write the demo clip " + quoted (file) };
    }
    if (! temporary.overwriteTargetFileWithTemporary())
        throw Failure { "cannot write the demo clip " + quoted (file) };
}

int renderDemo (Options options)
{
    // The options arrive by value, so they can be completed here and passed to render() like any
    // others.
    const auto folder = *options.demoFolder;
    if (folder.existsAsFile())
        throw Failure { "cannot make the demo in " + quoted (folder) + ": it is a file" };
    // An existing folder counts as success, so the demo can be repeated; it then replaces its
    // earlier files.
    if (! folder.createDirectory())
        throw Failure { "cannot create the demo folder " + quoted (folder) };

    options.input = folder.getChildFile ("demo-input.wav");
    options.output = folder.getChildFile ("demo-widened.wav");
    // A picture or a setting given on the command line is kept; only the gaps are filled.
    if (! options.picture.has_value())
        options.picture = folder.getChildFile ("demo-picture.png");
    if (! options.intensityGiven)
        options.intensity = 8.0f;
    if (! options.aperturaGiven)
        options.apertura = 10.0f;

    std::cout << "Demo: a 6-second stereo clip, rendered at a clearly widening setting.\n"
              << std::flush;
    // The clip goes through a real file, so the demo takes the same path through render() as a
    // user's recording.
    writeDemoClip (options.input, 48000.0, 6.0);
    return render (options);
}

int run (const juce::StringArray& args)
{
    // Looked for ahead of parsing, so help is shown even if the other arguments are wrong.
    if (args.contains ("--help") || args.contains ("-h"))
    {
        std::cout << usage << "\n"
                  << "Renders IN (WAV or AIFF) through the Qyx Marlune VST3 (or CLAP) plug-in into OUT, a 32-bit float WAV at IN's rate.\n"
                  << "--picture FILE.png draws the input's and the output's stereo image side by side: goniometers\n"
                  << "(mid up, side across), L-R correlation over time and levels.\n"
                  << "Without files, writes a demo clip, its widened version and their picture into DIR (default ./marlune-demo).\n"
                  << "Defaults: --intensity 1 --apertura 1 (demo: 8 and 10), --block-size 512, --plugin "
                  << Vst3Location::defaultBundle().getFullPathName() << "\n";
        return 0;
    }

    const auto options = parseArguments (args);
    return options.demoFolder.has_value() ? renderDemo (options) : render (options);
}
} // namespace

int main (int argc, char** argv)
{
    // The handler only raises the flag, and render() does the actual stopping. A lambda without
    // captures converts to the plain function pointer that signal() needs.
    std::signal (SIGINT, [] (int)
                 { interrupted = 1; });
    return CommandLineTool::run (toolName, argc, argv, run);
}
