#include <gtest/gtest.h>

#include "EditorFixtures.h"
#include "MessagePump.h"
#include "PanelProbes.h"
#include "TemporaryHome.h"
#include "TestServer.h"
#include "editor/MarluneAudioProcessorEditor.h"
#include "editor/QyxCanvas.h"

#include <iostream>

using PanelProbes::View;

namespace
{
// Generous: the checker's thread runs at background priority on a busy machine.
constexpr int patienceMs = 30000;

/** Plays one block of the given width, which sets or clears the processor's stereo flag. */
void playBlock (MarluneAudioProcessor& processor, int numChannels)
{
    juce::AudioBuffer<float> buffer (numChannels, EditorFixtures::blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

/** Each test runs in a home of its own, so the update check finds no cache but its own. */
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (home.isReady()); }

    void TearDown() override
    {
        // Let the tasks that closed editors left behind run, and find no editor;
        // JUCE 7 leaks a delayed call that never runs.
        MessagePump::runFor (250);
    }

    /** An editor whose update check goes to the given server (by default one that refuses). */
    std::unique_ptr<MarluneAudioProcessorEditor> open (const juce::String& endpoint = refusedBaseUrl())
    {
        auto editor = std::make_unique<MarluneAudioProcessorEditor> (processor, endpoint);
        editor->setVisible (true);
        canvas = EditorFixtures::findChild<QyxCanvas> (*editor);
        return editor;
    }

    TemporaryHome home;
    MarluneAudioProcessor processor;
    QyxCanvas* canvas = nullptr;
};

bool isUniformScale (const juce::AffineTransform& t, float scale)
{
    return std::abs (t.mat00 - scale) < 1e-6f && std::abs (t.mat11 - scale) < 1e-6f
           && t.mat01 == 0.0f && t.mat10 == 0.0f && t.mat02 == 0.0f && t.mat12 == 0.0f;
}
} // namespace

//==============================================================================
TEST_F (EditorTest, OpensAt500By250WithTheWholePanelScaledToIt)
{
    auto editor = open();
    ASSERT_NE (canvas, nullptr);

    EXPECT_EQ (editor->getWidth(), 500);
    EXPECT_EQ (editor->getHeight(), 250);
    EXPECT_EQ (canvas->getBounds(), juce::Rectangle<int> (0, 0, 1320, 660));
    EXPECT_TRUE (isUniformScale (canvas->getTransform(), 500.0f / 1320.0f));
    EXPECT_EQ (editor->getLocalArea (canvas, canvas->getLocalBounds()), editor->getLocalBounds()) << "the panel covers the window";

    EXPECT_TRUE (editor->isResizable());
    EXPECT_NE (EditorFixtures::findChild<juce::ResizableCornerComponent> (*editor), nullptr);

    EXPECT_NE (EditorFixtures::findChild<juce::TooltipWindow> (*editor), nullptr) << "the editor hosts the panel's tooltips";

    EXPECT_TRUE (PanelProbes::showsPanel (EditorFixtures::render (*editor), View::front));
}

namespace
{
struct DragCase
{
    int width, height; // where the resize corner is dragged to
    int expectedWidth, expectedHeight;
};

// From the 500 x 250 window, dragging the bottom-right corner.
const DragCase cornerDrags[] = {
    { 264, 132, 264, 132 },
    { 2640, 1320, 2640, 1320 },
    { 100, 50, 264, 132 },
    { 5000, 2500, 2640, 1320 },
    { 1000, 300, 1000, 500 },
    { 600, 600, 1200, 600 },
    { 300, 1000, 2000, 1000 },
    { 3000, 100, 2640, 1320 },
    { 1321, 661, 1322, 661 },
    { 500, 250, 500, 250 },
};

void PrintTo (const DragCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }

class EditorCornerDrag : public EditorTest
    , public ::testing::WithParamInterface<DragCase>
{
};
} // namespace

TEST_P (EditorCornerDrag, KeepsTheLimitsAndTwoToOne)
{
    const auto& c = GetParam();
    auto editor = open();
    // Through the base class: the corner keeps its mouse handlers protected.
    juce::Component* corner = EditorFixtures::findChild<juce::ResizableCornerComponent> (*editor);
    ASSERT_NE (corner, nullptr);

    const juce::Point<float> start { 5.0f, 5.0f };
    const auto end = start + juce::Point<float> ((float) (c.width - 500), (float) (c.height - 250));
    corner->mouseDown (EditorFixtures::mouseEventAt (*corner, start));
    corner->mouseDrag (EditorFixtures::mouseEventAt (*corner, end, start));

    EXPECT_EQ (editor->getWidth(), c.expectedWidth);
    EXPECT_EQ (editor->getHeight(), c.expectedHeight);
    EXPECT_EQ (canvas->getBounds(), juce::Rectangle<int> (0, 0, 1320, 660)) << "the panel keeps its design size";
    EXPECT_TRUE (isUniformScale (canvas->getTransform(), (float) c.expectedWidth / 1320.0f));
}

INSTANTIATE_TEST_SUITE_P (Sizes,
                          EditorCornerDrag,
                          ::testing::ValuesIn (cornerDrags),
                          [] (const ::testing::TestParamInfo<DragCase>& info)
                          { return std::to_string (info.param.width) + "x" + std::to_string (info.param.height); });

TEST_F (EditorTest, AtTheLimitsThePanelIsDrawnAtAFifthAndAtTwice)
{
    auto editor = open();

    for (const auto& [width, scale] : { std::pair { 264, 0.2f }, std::pair { 2640, 2.0f } })
    {
        SCOPED_TRACE (width);
        editor->setBoundsConstrained ({ 0, 0, width, width / 2 });
        ASSERT_EQ (editor->getWidth(), width);
        EXPECT_TRUE (isUniformScale (canvas->getTransform(), scale));

        const auto image = EditorFixtures::render (*editor);
        EXPECT_EQ (image.getWidth(), width);
        EXPECT_TRUE (PanelProbes::showsPanel (image, View::front));
    }
}

//==============================================================================
TEST_F (EditorTest, StereoWarningFollowsTheProcessorWithinOneTick)
{
    processor.prepareToPlay (EditorFixtures::sampleRate, EditorFixtures::blockSize);
    playBlock (processor, 2);
    auto editor = open();

    int repaints = 0;
    juce::Component host;
    host.setBounds (editor->getBounds());
    host.setVisible (true);
    host.addAndMakeVisible (*editor);
    host.setCachedComponentImage (new EditorFixtures::RepaintCounter (repaints));

    const auto tick = [&]
    {
        repaints = 0;
        editor->timerCallback();
        return repaints;
    };

    EXPECT_EQ (tick(), 0) << "steady stereo: nothing to repaint";
    EXPECT_TRUE (PanelProbes::showsPanel (EditorFixtures::render (*editor), View::front));

    playBlock (processor, 1);
    ASSERT_FALSE (processor.isStereo());
    EXPECT_GT (tick(), 0);
    EXPECT_TRUE (PanelProbes::showsPanel (EditorFixtures::render (*editor), View::stereoWarning));
    EXPECT_EQ (tick(), 0) << "steady mono: nothing to repaint";
    EXPECT_EQ (tick(), 0);

    playBlock (processor, 2);
    EXPECT_GT (tick(), 0);
    EXPECT_TRUE (PanelProbes::showsPanel (EditorFixtures::render (*editor), View::front));
    EXPECT_EQ (tick(), 0);

    host.setCachedComponentImage (nullptr);
    host.removeChildComponent (editor.get());
}

TEST_F (EditorTest, ItsOwnTimerShowsTheWarning)
{
    processor.prepareToPlay (EditorFixtures::sampleRate, EditorFixtures::blockSize);
    auto editor = open();
    playBlock (processor, 1);

    EXPECT_TRUE (MessagePump::until ([&]
                                     { return PanelProbes::showsPanel (EditorFixtures::render (*editor), View::stereoWarning); },
                                     5000));
}

TEST_F (EditorTest, OpensBeforePrepareToPlayWithoutAWarning)
{
    auto editor = open();
    EXPECT_TRUE (PanelProbes::showsPanel (EditorFixtures::render (*editor), View::front));

    editor->timerCallback();
    EXPECT_TRUE (PanelProbes::showsPanel (EditorFixtures::render (*editor), View::front));
}

//==============================================================================
TEST_F (EditorTest, ClosedBeforeTheUpdateCheckStartsAsksNothing)
{
    TestServer server (Reply::update);
    auto editor = open (server.getBaseUrl());

    // However long the host takes before its message loop runs again, nothing is asked meanwhile.
    juce::Thread::sleep (300);
    EXPECT_EQ (server.getConnections(), 0);
    editor.reset();

    MessagePump::runFor (500);
    EXPECT_EQ (server.getConnections(), 0);
    EXPECT_FALSE (TemporaryHome::getCacheFile().exists());
}

TEST_F (EditorTest, ClosedWhileTheRequestHangsGoesPromptly)
{
    TestServer server (Reply::acceptAndStall);
    auto editor = open (server.getBaseUrl());
    ASSERT_TRUE (server.waitForRequests (1, patienceMs));

    const auto startedAt = juce::Time::getMillisecondCounterHiRes();
    editor.reset();
    const auto closeMs = juce::Time::getMillisecondCounterHiRes() - startedAt;

    std::cout << "[ measured ] editor closed with the update request in flight: " << closeMs << " ms" << std::endl;
    EXPECT_LT (closeMs, 2000.0);
    EXPECT_TRUE (server.stalledConnectionClosedByPeer (2000)) << "the request is dropped, not left hanging";

    // A completion reaching the deleted panel now would show up under the address sanitizer.
    MessagePump::runFor (300);
    EXPECT_FALSE (TemporaryHome::getCacheFile().exists());
}

namespace
{
struct AnswerCase
{
    const char* name;
    Reply reply;
    View front, rear;
};

const AnswerCase answers[] = {
    { "Update", Reply::update, View::frontWithUpdate, View::rearWithUpdate },
    { "NoUpdate", Reply::noUpdateWithDetails, View::front, View::rear },
};

void PrintTo (const AnswerCase& c, std::ostream* os) { *os << c.name; }

class EditorUpdateAnswer : public EditorTest
    , public ::testing::WithParamInterface<AnswerCase>
{
};
} // namespace

TEST_P (EditorUpdateAnswer, ReachesThePanel)
{
    const auto& c = GetParam();
    TestServer server (c.reply);
    auto editor = open (server.getBaseUrl());
    EXPECT_TRUE (PanelProbes::showsPanel (EditorFixtures::render (*editor), View::front));

    // The checker writes its cache, then posts the answer to the editor.
    ASSERT_TRUE (server.waitForRequests (1, patienceMs));
    ASSERT_TRUE (MessagePump::until ([]
                                     { return TemporaryHome::getCacheFile().exists(); },
                                     patienceMs));
    EXPECT_TRUE (MessagePump::until ([&]
                                     { return PanelProbes::showsPanel (EditorFixtures::render (*editor), c.front); },
                                     patienceMs));
    MessagePump::runFor (200);

    EXPECT_EQ (server.getRequests(), 1) << "one request per opening";
    EXPECT_EQ (server.getRequestLine(), "GET /api/check_version.php?producto=Qyx&version_actual=1.0.0 HTTP/1.1");
    EXPECT_TRUE (PanelProbes::showsPanel (EditorFixtures::render (*editor), c.front));

    // The logo turns the panel over; with an update the notice strip opens the download page.
    std::vector<juce::URL> opened;
    canvas->launchBrowser = [&] (const juce::URL& url)
    { opened.push_back (url); };

    canvas->mouseDown (EditorFixtures::mouseEventAt (*canvas, { 660.0f, 560.0f }));
    EXPECT_TRUE (PanelProbes::showsPanel (EditorFixtures::render (*editor), c.rear));

    canvas->mouseDown (EditorFixtures::mouseEventAt (*canvas, { 100.0f, 600.0f }));

    if (c.reply == Reply::update)
    {
        ASSERT_EQ (opened.size(), 1u);
        EXPECT_EQ (opened[0].toString (true), serverDownloadUrl);
        EXPECT_TRUE (PanelProbes::showsPanel (EditorFixtures::render (*editor), c.rear));
    }
    else
    {
        EXPECT_TRUE (opened.empty());
        EXPECT_TRUE (PanelProbes::showsPanel (EditorFixtures::render (*editor), c.front));
    }
}

INSTANTIATE_TEST_SUITE_P (Replies,
                          EditorUpdateAnswer,
                          ::testing::ValuesIn (answers),
                          [] (const ::testing::TestParamInfo<AnswerCase>& info)
                          { return std::string (info.param.name); });
