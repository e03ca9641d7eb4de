/*
 * Pins what the processor tells a host about itself: the bus layouts it takes, its names and
 * abilities, its tail, its single program and the life of its editor. The tests call the processor
 * directly, in a host's place, and pass no audio through it. Each test builds its own processor,
 * so a layout or a rate set in one does not reach the next.
 */
#include <gtest/gtest.h>

#include "MessagePump.h"
#include "processor/MarluneAudioProcessor.h"

namespace
{
using Set = juce::AudioChannelSet;

// Gives exactly one bus per direction. The case without buses therefore uses a default-made layout
// instead.
juce::AudioProcessor::BusesLayout makeLayout (const Set& in, const Set& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

struct LayoutCase
{
    const char* description;
    juce::AudioProcessor::BusesLayout layout;
    bool accepted;
};
} // namespace

TEST (ProcessorIdentity, AcceptsOnlyMonoMonoAndStereoStereo)
{
    MarluneAudioProcessor processor;

    // The pair of discrete channels is refused although it has two channels a side, so the test is
    // for the stereo set itself and not for a channel count.
    const LayoutCase cases[] = {
        { "mono -> mono", makeLayout (Set::mono(), Set::mono()), true },
        { "stereo -> stereo", makeLayout (Set::stereo(), Set::stereo()), true },
        { "mono -> stereo", makeLayout (Set::mono(), Set::stereo()), false },
        { "stereo -> mono", makeLayout (Set::stereo(), Set::mono()), false },
        { "5.1 -> 5.1", makeLayout (Set::create5point1(), Set::create5point1()), false },
        { "LCR -> LCR", makeLayout (Set::createLCR(), Set::createLCR()), false },
        { "quadraphonic", makeLayout (Set::quadraphonic(), Set::quadraphonic()), false },
        { "discrete 2 -> discrete 2", makeLayout (Set::discreteChannels (2), Set::discreteChannels (2)), false },
        { "disabled input", makeLayout (Set::disabled(), Set::stereo()), false },
        { "disabled output", makeLayout (Set::stereo(), Set::disabled()), false },
        { "both disabled", makeLayout (Set::disabled(), Set::disabled()), false },
        { "no buses", juce::AudioProcessor::BusesLayout(), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (c.layout), c.accepted) << c.description;

    // The host-facing path agrees: a rejected layout leaves the current one in place.
    EXPECT_TRUE (processor.setBusesLayout (makeLayout (Set::mono(), Set::mono())));
    EXPECT_FALSE (processor.setBusesLayout (makeLayout (Set::mono(), Set::stereo())));
    // The processor starts in stereo, so a count of 1 shows both that the mono layout was taken
    // and that the refused one changed nothing.
    EXPECT_EQ (processor.getTotalNumInputChannels(), 1);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 1);
}

TEST (ProcessorIdentity, StartsStereoWithStereoBuses)
{
    MarluneAudioProcessor processor;
    EXPECT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
    EXPECT_TRUE (processor.isStereo());
    EXPECT_FALSE (processor.isSignalPresent());
    EXPECT_EQ (processor.getCorrelation(), 0.0f);
}

TEST (ProcessorIdentity, AnswersTheHostsQuestions)
{
    MarluneAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Qyx Marlune");
    EXPECT_EQ (juce::String (JucePlugin_Name), "Qyx Marlune");
    EXPECT_EQ (juce::String (JucePlugin_Manufacturer), "Calvenro");
    EXPECT_EQ (juce::String (JucePlugin_VersionString), "1.0.0");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    // The bypass parameter is not offered as the host's own bypass; to a host it is an ordinary
    // parameter.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);

    // The tail is fixed in seconds, whatever the rate: 0.05 s is 2205 samples at 44100 Hz and 9600
    // at 192000 Hz.
    for (const auto rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
    {
        processor.prepareToPlay (rate, 512);
        EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.05) << rate;
    }
}

TEST (ProcessorIdentity, HasOneNamedProgramThatNeverChanges)
{
    MarluneAudioProcessor processor;

    // The first round sees the initial state. The later rounds see what is left after the calls at
    // the end of the round before, which must have had no effect.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (processor.getNumPrograms(), 1);
        EXPECT_EQ (processor.getCurrentProgram(), 0);
        EXPECT_EQ (processor.getProgramName (0), "Default");
        EXPECT_EQ (processor.getProgramName (5), juce::String());
        EXPECT_EQ (processor.getProgramName (-1), juce::String());
        processor.setCurrentProgram (3);
        processor.changeProgramName (0, "Renamed");
    }
}

TEST (ProcessorIdentity, CreatesAnEditorBeforePrepare)
{
    MarluneAudioProcessor processor;
    // The caller owns the editor, while the processor keeps a plain pointer to it until
    // editorBeingDeleted is called.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (processor.isStereo());
    EXPECT_EQ (processor.getActiveEditor(), editor.get());

    // A host tells the processor before it deletes the editor.
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    EXPECT_EQ (processor.getActiveEditor(), nullptr);

    // As a host's message loop would, let the editor's post-open task run and find
    // no editor; JUCE 7 leaks a delayed call that never runs.
    MessagePump::runFor (250);
}
