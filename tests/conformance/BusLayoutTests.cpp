// Every layout a host may offer: the plug-in takes stereo and mono (where the format's ports
// can be mono), refuses the rest, and goes back to stereo afterwards. A VST3 host may also
// switch buses off whatever the plug-in prefers (the format allows it, and the framework's
// wrapper accepts it): then the plug-in must still play cleanly.
#include "ConformanceAudio.h"

using namespace ConformanceAudio;

namespace
{
using Set = juce::AudioChannelSet;

// One row of the table. accepted is the plug-in's own answer; needsMono makes that answer count
// only where the format's ports can be mono. Neither covers buses that a VST3 host switches off,
// which the test works out itself.
struct LayoutCase
{
    const char* name;
    std::vector<Set> inputs, outputs;
    bool accepted, needsMono;
};

// Buses are added in the order listed, so the first of each list becomes the main bus. The
// side-chain row ends up with two input buses and one output bus.
juce::AudioProcessor::BusesLayout makeLayout (const LayoutCase& c)
{
    juce::AudioProcessor::BusesLayout layout;
    for (const auto& set : c.inputs)
        layout.inputBuses.add (set);
    for (const auto& set : c.outputs)
        layout.outputBuses.add (set);
    return layout;
}

const LayoutCase layoutCases[] = {
    { "stereo", { Set::stereo() }, { Set::stereo() }, true, false },
    { "mono", { Set::mono() }, { Set::mono() }, true, true },
    { "mono to stereo", { Set::mono() }, { Set::stereo() }, false, false },
    { "stereo to mono", { Set::stereo() }, { Set::mono() }, false, false },
    { "LCR", { Set::createLCR() }, { Set::createLCR() }, false, false },
    { "quadraphonic", { Set::quadraphonic() }, { Set::quadraphonic() }, false, false },
    { "5.1", { Set::create5point1() }, { Set::create5point1() }, false, false },
    { "7.1", { Set::create7point1() }, { Set::create7point1() }, false, false },
    { "stereo to 5.1", { Set::stereo() }, { Set::create5point1() }, false, false },
    { "input disabled", { Set::disabled() }, { Set::stereo() }, false, false },
    { "output disabled", { Set::stereo() }, { Set::disabled() }, false, false },
    { "both disabled", { Set::disabled() }, { Set::disabled() }, false, false },
    { "discrete 2 channels", { Set::discreteChannels (2) }, { Set::discreteChannels (2) }, false, false },
    { "extra side-chain input", { Set::stereo(), Set::stereo() }, { Set::stereo() }, false, false },
};
} // namespace

TEST (BusLayouts, AcceptedLayoutsProcessAndOthersAreRefused)
{
    CONFORMANCE_REQUIRE_PLUGIN();
    auto instance = makePrepared();
    ASSERT_NE (instance, nullptr);
    // Kept to restore after every row. It has to be stereo both ways, because the refusal check
    // below compares with stereo.
    const auto defaultLayout = instance->getBusesLayout();
    ASSERT_EQ (defaultLayout.getMainInputChannelSet(), Set::stereo());
    ASSERT_EQ (defaultLayout.getMainOutputChannelSet(), Set::stereo());

    for (const auto& c : layoutCases)
    {
        SCOPED_TRACE (c.name);
        const auto layout = makeLayout (c);
        const auto busSwitchedOff = layout.getMainInputChannelSet().isDisabled() || layout.getMainOutputChannelSet().isDisabled();
        const auto switchedOffByTheFormat = busSwitchedOff && PluginUnderTest::get().getFormat() == PluginUnderTest::Format::vst3;
        // The mono row gives true && (false || offersMono()), so it is expected only where mono is
        // offered. The "both disabled" row has accepted false, yet VST3 makes it expected through
        // the first term.
        const auto expected = switchedOffByTheFormat || (c.accepted && (! c.needsMono || PluginUnderTest::get().offersMono()));

        // Hosts change layouts while the plug-in is stopped, then prepare it again.
        instance->releaseResources();
        // The query comes before the change, and both must give the same answer.
        EXPECT_EQ (instance->checkBusesLayoutSupported (layout), expected);
        EXPECT_EQ (instance->setBusesLayout (layout), expected);

        if (switchedOffByTheFormat)
        {
            // Two channels cover whichever side is still on. Silence is no failure here, since the
            // output itself may be off; only malformed samples are.
            instance->prepareToPlay (44100.0, 512);
            auto audio = makeNoise (2, 512, 11);
            processRange (*instance, audio, 0, 512);
            EXPECT_TRUE (onlyNormalSamples (audio));
        }
        else if (expected)
        {
            EXPECT_EQ (instance->getBusesLayout(), layout);
            instance->prepareToPlay (44100.0, 512);
            // Accepted rows have the same set on both sides, so the input count, 1 or 2, also
            // sizes the buffer for the output.
            const auto channels = layout.getMainInputChannels();
            auto audio = makeNoise (channels, 512, 11);
            processRange (*instance, audio, 0, 512);
            EXPECT_TRUE (onlyNormalSamples (audio));
            // The block is processed in place over noise, so a peak of zero means the plug-in
            // wiped it.
            EXPECT_GT (audio.getMagnitude (0, 512), 0.0f) << "the block came out silent";
        }
        else
        {
            // The row began in the default stereo layout, so a main input that is still stereo
            // shows the refusal changed nothing there.
            EXPECT_EQ (instance->getBusesLayout().getMainInputChannelSet(), Set::stereo()) << "a refused layout took effect";
        }

        // The default layout comes back and plays as before.
        instance->releaseResources();
        // The next row starts from this layout, whatever this one did.
        EXPECT_TRUE (instance->setBusesLayout (defaultLayout));
        EXPECT_EQ (instance->getBusesLayout(), defaultLayout);
        instance->prepareToPlay (44100.0, 512);
        auto audio = makeNoise (2, 512, 12);
        processRange (*instance, audio, 0, 512);
        EXPECT_TRUE (onlyNormalSamples (audio));
    }
}
