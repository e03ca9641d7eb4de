// The editor as hosts use it: opened and closed again and again, also while audio runs, and
// resized by the host's frame within the limits it allows.
#include "ConformanceAudio.h"
#include "EditorHost.h"
#include "TemporaryHome.h"

#include <atomic>
#include <thread>

using namespace ConformanceAudio;

namespace
{
/** Each test runs in a home of its own whose fresh cache answers the editor's update check. */
class Editor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CONFORMANCE_REQUIRE_PLUGIN();
        if (! EditorHost::canShowWindows())
            GTEST_SKIP() << "no display to open the editor on (run under xvfb-run)";
        ASSERT_TRUE (home.isReady());
        ASSERT_TRUE (TemporaryHome::writeFreshCache (false, "https://calvenro.com/descargas/qyx-marlune"));
    }

    TemporaryHome home;
};

/** An audio thread driving the instance until destroyed. */
class AudioRunning
{
public:
    explicit AudioRunning (juce::AudioPluginInstance& instance)
        : thread ([this, &instance]
                  {
                      juce::MidiBuffer midi;
                      while (running)
                      {
                          auto buffer = makeNoise (2, 256, blocks);
                          instance.processBlock (buffer, midi);
                          if (! onlyNormalSamples (buffer))
                              clean = false;
                          ++blocks;
                          std::this_thread::sleep_for (std::chrono::milliseconds (2));
                      } })
    {
    }

    ~AudioRunning()
    {
        running = false;
        thread.join();
    }

    std::atomic<bool> running { true }, clean { true };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};

struct SizeCase
{
    int requestedWidth, requestedHeight, width, height;
};

// What a host's frame asks for and what the editor makes of it: 264 x 132 .. 2640 x 1320 at 2:1.
const SizeCase sizeCases[] = {
    { 1000, 500, 1000, 500 },
    { 100, 50, 264, 132 },
    { 5000, 2500, 2640, 1320 },
    { 10000, 10000, 2640, 1320 },
    { 1000, 300, 600, 300 },
    { 2640, 1320, 2640, 1320 },
    { 264, 132, 264, 132 },
    { 10, 10, 264, 132 },
    { 500, 250, 500, 250 },
};
} // namespace

TEST_F (Editor, OpensAndClosesRepeatedly)
{
    auto instance = makePrepared();
    ASSERT_NE (instance, nullptr);
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE ("opening " + juce::String (round + 1));
        EditorHost editor (*instance);
        ASSERT_TRUE (editor.isOpen());
        EXPECT_EQ (editor.getSize(), juce::Rectangle<int> (500, 250));
        editor.pump (100);
    }

    // Closing every editor leaves the plug-in working.
    auto audio = makeNoise (2, 512, 71);
    processRange (*instance, audio, 0, 512);
    EXPECT_TRUE (onlyNormalSamples (audio));
}

TEST_F (Editor, OpensAndClosesWhileAudioRuns)
{
    auto instance = makePrepared (44100.0, 256);
    ASSERT_NE (instance, nullptr);
    AudioRunning audio (*instance);
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE ("opening " + juce::String (round + 1));
        EditorHost editor (*instance);
        ASSERT_TRUE (editor.isOpen());
        editor.pump (150);
    }
    const auto blocksAtClose = audio.blocks.load();
    juce::Thread::sleep (100);
    EXPECT_GT (audio.blocks.load(), blocksAtClose) << "audio stopped with the editor";
    EXPECT_GT (blocksAtClose, 10);
    EXPECT_TRUE (audio.clean.load());
}

TEST_F (Editor, ResizesWithinItsLimits)
{
    // The framework's LV2 host gives its frame any size asked for, without asking the plug-in.
    if (PluginUnderTest::get().getFormat() == PluginUnderTest::Format::lv2)
        GTEST_SKIP() << "the framework's LV2 host does not negotiate editor sizes";
    auto instance = makePrepared (44100.0, 256);
    ASSERT_NE (instance, nullptr);
    AudioRunning audio (*instance);
    EditorHost editor (*instance);
    ASSERT_TRUE (editor.isOpen());

    for (const auto& c : sizeCases)
    {
        SCOPED_TRACE ("asked for " + juce::String (c.requestedWidth) + " x " + juce::String (c.requestedHeight));
        EXPECT_EQ (editor.requestSize (c.requestedWidth, c.requestedHeight), juce::Rectangle<int> (c.width, c.height));
    }
    EXPECT_TRUE (audio.clean.load());
}
