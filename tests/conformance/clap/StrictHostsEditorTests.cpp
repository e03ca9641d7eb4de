// What strict hosts do with the editor: sizes asked without adjust_size, adjust_size's answers,
// a refused resize, hosts without descriptor or timer support, a process-wide descriptor table,
// the order of the editor's gestures, and a plug-in created on a worker thread.
#include "Signals.h"
#include "StrictHosts.h"

#include <algorithm>
#include <cmath>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

namespace
{
constexpr auto bypass = ClapInstance::bypass;

// Where the editor's Bypass button is at its opening size (the panel's 1320 x 660 drawn at
// 500 x 250): the middle of the switch.
constexpr int bypassX = 250, bypassY = 168;

/** Ends the program with a message when the test's main thread has not got past a call within
    the time: a call that never returns would otherwise hold the test until ctest's timeout,
    which says nothing of where it hung. What must not be left behind is cleaned up first. */
class Watchdog
{
public:
    Watchdog (int seconds, std::string what, const std::atomic<const char*>& lastCallIn, std::function<void()> beforeEnd)
        : message (std::move (what)), lastCall (lastCallIn), cleanUp (std::move (beforeEnd)), thread ([this, seconds]
                                                                                                      {
                                                  std::unique_lock<std::mutex> lock (mutex);
                                                  if (! changed.wait_for (lock, std::chrono::seconds (seconds), [this] { return done; }))
                                                  {
                                                      std::fprintf (stderr, "Failure: %s: no return within %d s (the plug-in call made last: %s)\n", message.c_str(), seconds, lastCall.load());
                                                      std::fflush (stderr);
                                                      cleanUp();
                                                      std::_Exit (1);
                                                  } })
    {
    }

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        changed.notify_all();
        thread.join();
    }

private:
    std::string message;
    const std::atomic<const char*>& lastCall;
    std::function<void()> cleanUp;
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::thread thread;
};

std::string describe (StrictHosts::Size size)
{
    return std::to_string (size.first) + " x " + std::to_string (size.second);
}

// The sizes a host's frame asks for, from its saved projects and its users' drags.
const StrictHosts::Size askedSizes[] = { { 1001, 600 }, { 265, 200 }, { 10, 10 }, { 10000, 10000 }, { 1000, 300 }, { 3000, 1500 }, { 700, 1000 }, { 264, 132 }, { 2640, 1320 }, { 2641, 1321 }, { 263, 131 }, { 801, 401 }, { 500, 250 } };
} // namespace

// adjust_size answers 2:1 within 264 x 132 .. 2640 x 1320 (times the display's scale), the
// largest such size the host's frame holds, and leaves its own answers as they are.
TEST_F (StrictHosts, AdjustSizeGivesTwoToOneWithinTheLimitsAndKeepsItsAnswers)
{
    CLAP_REQUIRE_WINDOWS();
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    HostWindow window (500, 250);
    const auto editor = openEditor (*instance, window);
    ASSERT_NE (editor, nullptr);
    const auto* gui = instance->gui();
    const auto scale = editorSize (*instance).first / 500.0;

    for (const auto& asked : askedSizes)
    {
        SCOPED_TRACE ("asked " + describe (asked));
        auto width = asked.first, height = asked.second;
        ASSERT_TRUE (gui->adjust_size (&instance->get(), &width, &height));
        EXPECT_EQ (width, 2 * height) << describe ({ width, height }) << " is not 2:1";
        EXPECT_GE (width, (uint32_t) std::lround (264 * scale));
        EXPECT_LE (width, (uint32_t) std::lround (2640 * scale));

        auto again = std::make_pair (width, height);
        ASSERT_TRUE (gui->adjust_size (&instance->get(), &again.first, &again.second));
        EXPECT_EQ (again, std::make_pair (width, height)) << "adjusting the answer moved it";

        if (scale == 1.0)
        {
            const auto h = std::clamp (std::min (asked.first / 2, asked.second), 132u, 1320u);
            EXPECT_EQ (std::make_pair (width, height), std::make_pair (2 * h, h)) << "not the largest 2:1 size the frame holds";
        }
    }
}

// Hosts restore a saved size with set_size alone: only the sizes adjust_size gives unchanged
// are taken, and the editor's window takes them; others are refused and change nothing.
TEST_F (StrictHosts, SetSizeTakesOnlySizesAdjustSizeGives)
{
    CLAP_REQUIRE_WINDOWS();
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    HostWindow window (2700, 1400);
    const auto editor = openEditor (*instance, window);
    ASSERT_NE (editor, nullptr);
    window.setSize (2700, 1400);
    const auto* gui = instance->gui();
    const auto& plugin = instance->get();

    for (const auto& asked : askedSizes)
    {
        SCOPED_TRACE ("asked " + describe (asked));
        auto adjusted = asked;
        ASSERT_TRUE (gui->adjust_size (&plugin, &adjusted.first, &adjusted.second));
        const auto fixedPoint = adjusted == asked;
        EXPECT_EQ (gui->set_size (&plugin, asked.first, asked.second), fixedPoint) << "set_size (" << describe (asked) << ")";
        if (! fixedPoint)
        {
            EXPECT_TRUE (gui->set_size (&plugin, adjusted.first, adjusted.second)) << "set_size (" << describe (adjusted) << "), adjust_size's answer";
        }
        EXPECT_EQ (editorSize (*instance), adjusted);
        EXPECT_TRUE (waitForChildSize (window, adjusted, 5000)) << "the editor's window is not at " << describe (adjusted);
    }

    const auto kept = editorSize (*instance);
    for (const auto& refused : { Size { 1000, 100 }, Size { 5000, 2500 }, Size { 1001, 500 }, Size { 265, 132 }, Size { 500, 251 }, Size { 2642, 1321 }, Size { 262, 131 }, Size { 0, 0 } })
    {
        SCOPED_TRACE ("set_size (" + describe (refused) + ")");
        EXPECT_FALSE (gui->set_size (&plugin, refused.first, refused.second));
        EXPECT_EQ (editorSize (*instance), kept);
    }
    EXPECT_TRUE (waitForChildSize (window, kept, 5000)) << "the editor's window left " << describe (kept);
}

#if ! defined(_WIN32)
// The user drags the editor's own corner; the host answers false to request_resize (its frame
// cannot grow): the editor goes back to the host's size.
TEST_F (StrictHosts, EditorReturnsToTheHostsSizeWhenAResizeIsRefused)
{
    CLAP_REQUIRE_INPUT();
    StrictHost::Options options;
    options.acceptResize = false;
    auto instance = makeInstance (options);
    ASSERT_NE (instance, nullptr);
    HostWindow window (500, 250);
    const auto editor = openEditor (*instance, window);
    ASSERT_NE (editor, nullptr);
    ASSERT_EQ (editorSize (*instance), Size (500, 250));
    ASSERT_TRUE (waitForChildSize (window, { 500, 250 }, 20000));
    ASSERT_TRUE (waitUntilPainted (window, 0, 0, 500, 250, 20000));

    // From inside the resize corner (the bottom right 18 x 18) outwards, as a hand drags it.
    ASSERT_TRUE (window.drag (496, 246, 706, 351, [this]
                              { runMainLoop (60); }));
    ASSERT_TRUE (waitWithNudges (window, [&]
                                 { return ! instance->getHost().getResizeRequests().empty(); }))
        << "the drag did not reach the editor's resize corner: no request_resize";

    // Whatever of the drag is still on its way arrives, then the editor must be back.
    window.nudge();
    runMainLoop (500);
    runMainLoopUntil ([&]
                      { return editorSize (*instance) == Size (500, 250); },
                      5000);
    EXPECT_EQ (editorSize (*instance), Size (500, 250)) << "the editor kept its own size inside the host's 500 x 250 frame";
    EXPECT_TRUE (waitForChildSize (window, { 500, 250 }, 5000)) << "the editor's window is not at the host's size";
}

// A host with neither posix-fd-support nor timer-support cannot drive the framework's message
// loop on Linux: no editor (a window that never updates), and the log says why.
TEST_F (StrictHosts, NoEditorWithoutDescriptorOrTimerSupport)
{
    CLAP_REQUIRE_WINDOWS();
    StrictHost::Options options;
    options.fdSupport = false;
    options.timerSupport = false;
    allowLogged (CLAP_LOG_ERROR);
    auto instance = makeInstance (options);
    ASSERT_NE (instance, nullptr);
    const auto* gui = instance->gui();
    ASSERT_NE (gui, nullptr);

    const auto created = gui->create (&instance->get(), CLAP_WINDOW_API_X11, false);
    EXPECT_FALSE (created) << "gui.create answered true: its window would never update";
    if (created)
        gui->destroy (&instance->get());
    EXPECT_FALSE (instance->getHost().getLog().empty()) << "nothing logged to say why";
}

// One descriptor table for the whole process, which refuses a descriptor another instance holds:
// the second instance falls back to a timer, and its editor is still driven once the first
// instance is gone.
TEST_F (StrictHosts, RefusedDescriptorsFallBackToATimer)
{
    CLAP_REQUIRE_WINDOWS();
    StrictHost::FdTable table;
    StrictHost::Options options;
    options.sharedFds = &table;
    auto first = makeInstance (options);
    auto second = makeInstance (options);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    ASSERT_GT (first->getHost().getFdCount(), 0u) << "the first instance registered no descriptor";

    HostWindow window (2700, 1400);
    const auto editor = openEditor (*second, window);
    ASSERT_NE (editor, nullptr);
    window.setSize (2700, 1400);
    ASSERT_TRUE (waitForChildSize (window, { 500, 250 }, 20000));
    ASSERT_TRUE (waitUntilPainted (window, 0, 0, 500, 250, 20000));

    first.reset();
    auto& host = second->getHost();
    EXPECT_GT (host.getTimerCount() + host.getFdCount(), 0u) << "the second instance has neither a timer nor a descriptor";

    // Grown, the editor paints its new area only if something still drives it.
    ASSERT_TRUE (second->gui()->set_size (&second->get(), 1000, 500));
    ASSERT_TRUE (waitForChildSize (window, { 1000, 500 }, 5000));
    EXPECT_TRUE (waitUntilPainted (window, 600, 300, 390, 190, 10000)) << "the editor's new area was never painted: its message loop stands still";
}

// Two gestures on the editor's Bypass switch between two flushes reach the host as they
// happened; an editor edit and a host value in one block: the editor's gesture, never the
// host's own value back.
TEST_F (StrictHosts, EditorGesturesReachTheHostInOrderAndNeverItsOwnValues)
{
    CLAP_REQUIRE_INPUT();
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    HostWindow window (500, 250);
    const auto editor = openEditor (*instance, window);
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (waitForChildSize (window, { 500, 250 }, 20000));
    ASSERT_TRUE (waitUntilPainted (window, 0, 0, 500, 250, 20000));
    runMainLoop (300);

    auto clickBypassUntil = [&] (double expected)
    {
        return clickUntil (window, bypassX, bypassY, [&]
                           { return instance->getValue (bypass) == expected; });
    };
    using Event = OutputEvents::Event;
    const Event begin { CLAP_EVENT_PARAM_GESTURE_BEGIN, bypass, 0.0 }, end { CLAP_EVENT_PARAM_GESTURE_END, bypass, 0.0 };

    // Two clicks, then one flush.
    ASSERT_TRUE (clickBypassUntil (1.0)) << "the first click did not reach the editor";
    runMainLoop (500); // no double click
    ASSERT_TRUE (clickBypassUntil (0.0)) << "the second click did not reach the editor";
    EXPECT_GT (instance->getHost().getFlushRequests(), 0);
    OutputEvents out;
    instance->flush (InputEvents(), &out);
    EXPECT_EQ (out.of (bypass), (std::vector<Event> { begin, { CLAP_EVENT_PARAM_VALUE, bypass, 1.0 }, end, begin, { CLAP_EVENT_PARAM_VALUE, bypass, 0.0 }, end }));
    EXPECT_EQ (out.getProblems(), std::vector<std::string>());

    // Told once.
    out.clear();
    instance->flush (InputEvents(), &out);
    EXPECT_TRUE (out.of (bypass).empty());

    // A click, then a block that carries the host's own value for the switch.
    ASSERT_TRUE (instance->activate (48000.0, 1, 480));
    ASSERT_TRUE (clickBypassUntil (1.0)) << "the third click did not reach the editor";
    InputEvents fromHost;
    fromHost.value (0, bypass, 0.0);
    OutputEvents inProcess;
    auto silence = Signals::silence (2, 480);
    audio.run ([&]
               {
                   ASSERT_TRUE (instance->startProcessing());
                   float* channels[2] = { silence.getWritePointer (0), silence.getWritePointer (1) };
                   ClapInstance::Block block;
                   block.inputs = block.outputs = channels;
                   block.frames = 480;
                   block.events = &fromHost;
                   block.outEvents = &inProcess;
                   instance->process (block); });
    EXPECT_EQ (inProcess.of (bypass), (std::vector<Event> { begin, { CLAP_EVENT_PARAM_VALUE, bypass, 1.0 }, end })) << "the host's own value 0 came back, or the editor's gesture did not";
    EXPECT_EQ (inProcess.getProblems(), std::vector<std::string>());
    instance->deactivate();
    EXPECT_EQ (instance->getValue (bypass), 0.0) << "the host's value came after the edit";
}
#endif

// create_plugin on a worker thread (CLAP lets any thread create), init and everything else on
// the main thread: the framework's message thread must be the main thread. On Windows the
// framework's window calls then go to a thread that is gone and never return; on Linux the
// editor is driven from the main thread either way, and what it does there is checked.
TEST_F (StrictHosts, CreatedOnAWorkerThreadTheEditorRunsOnTheMainThread)
{
    CLAP_REQUIRE_WINDOWS();
    auto instance = makeInstance (StrictHost::Options(), true);
    ASSERT_NE (instance, nullptr);
    {
        const Watchdog watchdog (60, "the editor of a plug-in created on a worker thread", lastCall, [this]
                                 { leaveHome(); });
        HostWindow window (500, 250);
        const auto editor = openEditor (*instance, window);
        ASSERT_NE (editor, nullptr);
        ASSERT_TRUE (waitForChildSize (window, { 500, 250 }, 20000)) << "the editor's window never showed";
        EXPECT_TRUE (waitUntilPainted (window, 0, 0, 500, 250, 20000) || window.countColours (0, 0, 500, 250) < 0) << "the editor never painted";

#if ! defined(_WIN32)
        if (HostWindow::canMakeInput())
        {
            runMainLoop (300);
            EXPECT_TRUE (clickUntil (window, bypassX, bypassY, [&]
                                     { return instance->getValue (bypass) == 1.0; }))
                << "a click on the editor's Bypass switch did not reach the plug-in";
            OutputEvents out;
            instance->flush (InputEvents(), &out);
            EXPECT_EQ (out.of (bypass).size(), 3u) << "the click's gesture did not reach the host";
        }
#endif
    }
    lastCall = "plugin.destroy";
    const Watchdog watchdog (60, "destroying a plug-in created on a worker thread", lastCall, [this]
                             { leaveHome(); });
    instance.reset();
}
