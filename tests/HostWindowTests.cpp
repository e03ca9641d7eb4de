// Opens the plug-in's editor in a real top-level host window, as a DAW does,
// and checks on the X display what appears there. Needs a display: the test
// scripts run these under Xvfb.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "HostedPlugin.h"
#include "MessagePump.h"
#include "PanelProbes.h"
#include "ScreenCapture.h"
#include "TemporaryHome.h"

#include <cmath>

namespace
{
using PanelProbes::View;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;
constexpr int drawPatienceMs = 15000;

const juce::String downloadPage = "https://calvenro.com/descargas/qyx-marlune";

/** Feeds the plug-in a sine, block after block, at roughly the pace of real time. */
class AudioThread : public juce::Thread
{
public:
    AudioThread (juce::AudioPluginInstance& instanceToDrive, int numChannelsToPlay)
        : juce::Thread ("host audio"), instance (instanceToDrive), numChannels (numChannelsToPlay)
    {
        startThread (juce::Thread::Priority::high);
    }

    ~AudioThread() override { stopThread (5000); }

    int getBlocks() const noexcept { return blocks.load(); }
    bool producedOnlyFiniteSamples() const noexcept { return ! nonFinite.load(); }

private:
    void run() override
    {
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        juce::MidiBuffer midi;
        double phase = 0.0;
        const auto step = juce::MathConstants<double>::twoPi * 220.0 / sampleRate;

        while (! threadShouldExit())
        {
            for (int i = 0; i < blockSize; ++i, phase += step)
                for (int ch = 0; ch < numChannels; ++ch)
                    buffer.setSample (ch, i, 0.5f * (float) std::sin (phase + ch));

            instance.processBlock (buffer, midi);

            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        nonFinite = true;

            ++blocks;
            wait (10);
        }
    }

    juce::AudioPluginInstance& instance;
    const int numChannels;
    std::atomic<int> blocks { 0 };
    std::atomic<bool> nonFinite { false };
};

/** One plug-in on one insert: loaded, laid out on a mono or stereo channel, playing. */
struct Insert
{
    explicit Insert (int numChannels)
    {
        instance = HostedPlugin::createInstance (loader, sampleRate, blockSize);

        if (instance != nullptr)
            play (numChannels);
    }

    ~Insert() { stop(); }

    /** Stops the audio and starts it again on a channel of the given width, as a DAW does when a track changes. */
    void moveToChannel (int numChannels)
    {
        stop();
        play (numChannels);
    }

    PluginLoader loader { HostedPlugin::vst3Bundle(), HostedPlugin::hostName };
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<AudioThread> audio;
    bool laidOut = false;

private:
    void play (int numChannels)
    {
        const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        laidOut = instance->setBusesLayout (layout);
        instance->prepareToPlay (sampleRate, blockSize);
        audio = std::make_unique<AudioThread> (*instance, numChannels);
    }

    void stop()
    {
        audio.reset();

        if (instance != nullptr)
            instance->releaseResources();
    }
};

/** The plug-in's editor as a DAW shows it: the host's view of it, the content of a window of its own. */
struct HostWindow
{
    HostWindow (juce::AudioPluginInstance& instance, juce::Point<int> topLeft)
        : editor (instance.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;

        window = std::make_unique<juce::DocumentWindow> ("Qyx Marlune", juce::Colours::darkgrey, 0);
        window->setUsingNativeTitleBar (true);
        window->setContentNonOwned (editor.get(), true);
        window->setTopLeftPosition (topLeft);
        window->setVisible (true);
    }

    ~HostWindow()
    {
        // JUCE 7.0.5's host-side XEmbedComponent answers the plug-in window's
        // ConfigureNotify with an async call holding a raw pointer to itself, so the
        // events of the last resize are let through before the view goes, as they
        // would be in a DAW where closing is never the same instant as resizing.
        MessagePump::runFor (250);

        if (window != nullptr)
            window->clearContentComponent();

        window.reset();
        editor.reset();
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;
};

//==============================================================================
juce::File screenshotFolder()
{
    return juce::File (MARLUNE_SCREENSHOT_DIR);
}

/** Lets both message loops run until the display shows the panel (or the time is up), and keeps the last screenshot. */
::testing::AssertionResult waitUntilShown (const ScreenCapture& screen, juce::Component& editor, View view, const juce::String& shotName)
{
    auto result = ::testing::AssertionFailure() << "never looked";
    juce::Image shot;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) drawPatienceMs;

    while (! result && juce::Time::getMillisecondCounter() < end)
    {
        MessagePump::runFor (50);
        shot = screen.grab (editor.getScreenBounds());
        result = PanelProbes::showsPanel (shot, view);
    }

    if (shot.isValid() && screenshotFolder().createDirectory())
    {
        const auto file = screenshotFolder().getChildFile (shotName + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (shot, out);

        if (! result)
            result << "screenshot: " << file.getFullPathName();
    }

    return result;
}

/** Each test runs with a fresh display connection and a home of its own, whose
    version cache answers the update check without a request.
*/
class HostWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (screen.isConnected()) << "these tests need an X display: run them under xvfb-run";
        ASSERT_TRUE (home.isReady());
        ASSERT_TRUE (HostedPlugin::vst3Bundle().isDirectory()) << HostedPlugin::vst3Bundle().getFullPathName();
    }

    void TearDown() override
    {
        // Whatever the closed editors left queued must run harmlessly.
        MessagePump::runFor (300);
    }

    ScreenCapture screen;
    TemporaryHome home;
};

struct SizeCase
{
    int requestedWidth, requestedHeight;
    int width, height;
};

// What a DAW's resize requests turn into, through the view's size check, in this order.
const SizeCase hostResizes[] = {
    { 1000, 500, 1000, 500 },
    { 100, 50, 264, 132 },
    { 5000, 2500, 2640, 1320 },
    { 1000, 300, 600, 300 },
    { 700, 800, 700, 350 },
    { 3000, 100, 264, 132 },
    { 2640, 1320, 2640, 1320 },
    { 264, 132, 264, 132 },
    { 1320, 661, 1320, 660 },
    { 500, 250, 500, 250 },
};
} // namespace

//==============================================================================
TEST_F (HostWindowTest, OpensResizesAndClosesTwiceInARow)
{
    for (const auto update : { false, true })
    {
        SCOPED_TRACE (update ? "second opening, cached update" : "first opening, cached answer without update");
        ASSERT_TRUE (TemporaryHome::writeFreshCache (update, downloadPage));
        const auto view = update ? View::frontWithUpdate : View::front;
        const juce::String round = update ? "second" : "first";

        Insert insert (2);
        ASSERT_NE (insert.instance, nullptr);
        ASSERT_TRUE (insert.laidOut);

        {
            HostWindow host (*insert.instance, { 40, 40 });
            ASSERT_NE (host.editor, nullptr);
            auto& editor = *host.editor;

            EXPECT_EQ (editor.getWidth(), 500);
            EXPECT_EQ (editor.getHeight(), 250);
            EXPECT_TRUE (waitUntilShown (screen, editor, view, "host-" + round + "-opened"));

            for (const auto& c : hostResizes)
            {
                const auto name = juce::String (c.requestedWidth) + "x" + juce::String (c.requestedHeight);
                SCOPED_TRACE ("requested " + name.toStdString());
                editor.setSize (c.requestedWidth, c.requestedHeight);

                EXPECT_EQ (editor.getWidth(), c.width);
                EXPECT_EQ (editor.getHeight(), c.height);
                EXPECT_EQ (host.window->getContentComponent()->getBounds(), editor.getBounds());
                EXPECT_TRUE (waitUntilShown (screen, editor, view, "host-" + round + "-" + name));
            }

            EXPECT_GT (insert.audio->getBlocks(), 10) << "audio ran while the editor was open";
        }

        // Audio goes on after the window has closed, until the host removes the plug-in.
        const auto blocksAtClose = insert.audio->getBlocks();
        MessagePump::runFor (200);
        EXPECT_GT (insert.audio->getBlocks(), blocksAtClose);
        EXPECT_TRUE (insert.audio->producedOnlyFiniteSamples());
    }
}

TEST_F (HostWindowTest, TwoInstancesOpenAtOnce)
{
    ASSERT_TRUE (TemporaryHome::writeFreshCache (true, downloadPage));

    Insert stereoInsert (2);
    Insert monoInsert (1);
    ASSERT_NE (stereoInsert.instance, nullptr);
    ASSERT_NE (monoInsert.instance, nullptr);
    ASSERT_TRUE (monoInsert.laidOut);

    {
        HostWindow stereoHost (*stereoInsert.instance, { 40, 40 });
        HostWindow monoHost (*monoInsert.instance, { 40, 700 });
        ASSERT_NE (stereoHost.editor, nullptr);
        ASSERT_NE (monoHost.editor, nullptr);

        monoHost.editor->setSize (1000, 500);
        EXPECT_TRUE (waitUntilShown (screen, *stereoHost.editor, View::frontWithUpdate, "host-two-stereo"));
        EXPECT_TRUE (waitUntilShown (screen, *monoHost.editor, View::stereoWarning, "host-two-mono"));

        // Resizing one leaves the other alone.
        stereoHost.editor->setSize (1200, 600);
        EXPECT_EQ (stereoHost.editor->getWidth(), 1200);
        EXPECT_EQ (monoHost.editor->getWidth(), 1000);
        EXPECT_TRUE (waitUntilShown (screen, *stereoHost.editor, View::frontWithUpdate, "host-two-stereo-1200x600"));
        EXPECT_TRUE (waitUntilShown (screen, *monoHost.editor, View::stereoWarning, "host-two-mono-after"));

        EXPECT_GT (stereoInsert.audio->getBlocks(), 10);
        EXPECT_GT (monoInsert.audio->getBlocks(), 10);
        EXPECT_TRUE (stereoInsert.audio->producedOnlyFiniteSamples());

        // The stereo track becomes a mono one while its window stays open, and back.
        stereoInsert.moveToChannel (1);
        ASSERT_TRUE (stereoInsert.laidOut);
        EXPECT_TRUE (waitUntilShown (screen, *stereoHost.editor, View::stereoWarning, "host-two-stereo-moved-to-mono"));
        stereoInsert.moveToChannel (2);
        EXPECT_TRUE (waitUntilShown (screen, *stereoHost.editor, View::frontWithUpdate, "host-two-stereo-moved-back"));
        EXPECT_GT (stereoInsert.audio->getBlocks(), 0);
    }

    EXPECT_TRUE (stereoInsert.audio->producedOnlyFiniteSamples());
    EXPECT_TRUE (monoInsert.audio->producedOnlyFiniteSamples());
}
