// The editor through IPlugView in a window of the host's own, driven by the host's run loop:
// opened and closed, sizes through checkSizeConstraint and onSize, the editor's own corner
// through IPlugFrame::resizeView, and run-loop registrations that come and go with their views,
// several instances and views at once. X11 only; skipped without a display.
#include "EditorHost.h"
#include "Vst3Test.h"

#include <algorithm>

using namespace Steinberg;
using EditorHost::OpenView;
using EditorHost::Size;

namespace
{
class Editor : public Vst3Test
{
protected:
    void SetUp() override
    {
        Vst3Test::SetUp();
        if (! HostWindow::canOpen())
            GTEST_SKIP() << "no display to open windows on";
    }

    /** Three instances' views opened, closed in another order, both ways hosts close a view,
        on one run loop or one each. */
    void expectRegistrationsFollowTheViews (bool shared)
    {
        for (const auto closing : { OpenView::Closing::removedThenFrameCleared, OpenView::Closing::frameClearedThenRemoved })
        {
            SCOPED_TRACE (closing == OpenView::Closing::removedThenFrameCleared ? "removed, then setFrame (nullptr)" : "setFrame (nullptr), then removed");
            std::vector<std::unique_ptr<EditorHost::RunLoop>> loops;
            std::vector<std::unique_ptr<Vst3Instance>> instances;
            std::vector<std::unique_ptr<OpenView>> views;
            const auto registered = [&] (size_t from, size_t to)
            {
                size_t count = 0;
                for (auto i = from; i < to; ++i)
                    count += loops[i]->handlerCount() + loops[i]->timerCount();
                return count;
            };
            const auto runAll = [&]
            {
                for (const auto& each : loops)
                    each->run (shared ? 50 : 20);
            };
            for (size_t i = 0; i < 3; ++i)
            {
                if (! shared || loops.empty())
                    loops.push_back (std::make_unique<EditorHost::RunLoop>());
                instances.push_back (makeInstance());
                ASSERT_NE (instances.back(), nullptr);
                views.push_back (std::make_unique<OpenView> (*instances.back()->controller(), *loops.back(), closing));
                ASSERT_TRUE (views.back()->isOpen()) << views.back()->getError();
                runAll();
            }
            for (const auto index : { size_t { 1 }, size_t { 0 }, size_t { 2 } })
            {
                EXPECT_GT (registered (0, loops.size()), 0u) << "views open, nothing registered to drive them";
                views[index]->close();
                runAll();
                if (! shared)
                {
                    EXPECT_EQ (registered (index, index + 1), 0u) << "registrations left on the loop of the view closed";
                }
            }
            EXPECT_EQ (registered (0, loops.size()), 0u) << "handlers or timers left registered once every view closed";
            for (const auto& each : loops)
                EXPECT_EQ (each->strayUnregistrations(), 0);
        }
    }

    std::unique_ptr<EditorHost::RunLoop> loop = std::make_unique<EditorHost::RunLoop>();
};

std::string describe (Size size)
{
    return std::to_string (size.first) + " x " + std::to_string (size.second);
}

/** checkSizeConstraint's answer to a size, or nothing when it refuses. */
std::optional<Size> constrained (IPlugView& view, Size asked)
{
    ViewRect rect (0, 0, asked.first, asked.second);
    if (view.checkSizeConstraint (&rect) != kResultOk)
        return std::nullopt;
    return Size { rect.getWidth(), rect.getHeight() };
}

// The sizes a host's frame asks for, from its saved projects and its users' drags.
const Size askedSizes[] = { { 1001, 600 }, { 265, 200 }, { 10, 10 }, { 10000, 10000 }, { 1000, 300 }, { 3000, 1500 }, { 700, 1000 }, { 264, 132 }, { 2640, 1320 }, { 2641, 1321 }, { 263, 131 }, { 801, 401 }, { 500, 250 } };
} // namespace

// Opened and closed again and again, with the host's loop running between: the editor's window
// shows in ours at the size getSize gave, and nothing stays registered once it is closed.
TEST_F (Editor, OpensInTheHostsWindowAndClosesCleanly)
{
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        OpenView open (*instance->controller(), *loop);
        ASSERT_TRUE (open.isOpen()) << open.getError();
        EXPECT_EQ (open.view().isPlatformTypeSupported (kPlatformTypeHWND), kResultFalse);
        EXPECT_EQ (open.getSizeBeforeAttached(), Size (500, 250)) << "not the editor's opening size";
        loop->run (150);
        EXPECT_EQ (open.getChildSize(), std::optional<Size> (open.getSizeBeforeAttached()));
        EXPECT_GT (loop->handlerCount() + loop->timerCount(), 0u) << "the editor registered nothing to be driven by";
        open.close();
        EXPECT_EQ (loop->handlerCount(), 0u);
        EXPECT_EQ (loop->timerCount(), 0u);
    }
    EXPECT_EQ (loop->strayUnregistrations(), 0);
}

// checkSizeConstraint answers 2:1 within 264 x 132 .. 2640 x 1320, the largest such size the
// host's frame holds, and leaves its own answers as they are.
TEST_F (Editor, CheckSizeConstraintGivesTwoToOneWithinTheLimits)
{
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    OpenView open (*instance->controller(), *loop);
    ASSERT_TRUE (open.isOpen()) << open.getError();
    EXPECT_EQ (open.view().canResize(), kResultOk);
    for (const auto& asked : askedSizes)
    {
        SCOPED_TRACE ("asked " + describe (asked));
        const auto answer = constrained (open.view(), asked);
        ASSERT_TRUE (answer.has_value());
        EXPECT_EQ (answer->first, 2 * answer->second) << describe (*answer) << " is not 2:1";
        EXPECT_GE (answer->first, 264);
        EXPECT_LE (answer->first, 2640);
        const auto h = std::clamp (std::min (asked.first / 2, asked.second), 132, 1320);
        EXPECT_EQ (*answer, Size (2 * h, h)) << "not the largest 2:1 size the frame holds";
        EXPECT_EQ (constrained (open.view(), *answer), answer) << "checking the answer moved it";
    }
}

// getSize is the editor's size until the host's onSize, and the size onSize gave after it;
// sizes given back and forth as a host does on every frame do not drift.
TEST_F (Editor, GetSizeFollowsOnSizeWithoutDrift)
{
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    OpenView open (*instance->controller(), *loop);
    ASSERT_TRUE (open.isOpen()) << open.getError();
    loop->run (100);
    EXPECT_EQ (open.getSize(), std::optional<Size> (Size (500, 250)));

    for (const auto& target : { Size (800, 400), Size (264, 132), Size (2640, 1320), Size (1000, 500) })
    {
        SCOPED_TRACE ("to " + describe (target));
        const auto before = open.getSize();
        const auto answer = constrained (open.view(), target);
        ASSERT_EQ (answer, std::optional<Size> (target));
        EXPECT_EQ (open.getSize(), before) << "checking a size changed the editor's";
        open.window().setSize (target.first, target.second);
        ViewRect rect (0, 0, target.first, target.second);
        ASSERT_EQ (open.view().onSize (&rect), kResultOk);
        loop->run (100);
        EXPECT_EQ (open.getSize(), std::optional<Size> (target));
        EXPECT_EQ (open.getChildSize(), std::optional<Size> (target));

        for (int round = 0; round < 10; ++round)
        {
            const auto reported = open.getSize().value_or (Size());
            const auto checked = constrained (open.view(), reported).value_or (Size());
            ViewRect again (0, 0, checked.first, checked.second);
            open.view().onSize (&again);
        }
        loop->run (50);
        EXPECT_EQ (open.getSize(), std::optional<Size> (target)) << "the size drifted";
    }
}

// A user drags the editor's own corner: the editor asks the frame (resizeView) for 2:1 sizes
// within the limits, and ends at the last size the frame took.
TEST_F (Editor, ResizedFromItsOwnCornerThroughTheFrame)
{
    if (! HostWindow::canMakeInput())
        GTEST_SKIP() << "no xdotool to drag with";
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    OpenView open (*instance->controller(), *loop);
    ASSERT_TRUE (open.isOpen()) << open.getError();
    loop->run (200);

    // Our window is at the top left of the screen; the corner is the editor's bottom right.
    ASSERT_TRUE (open.window().drag (494, 244, 814, 444, [this]
                                     { loop->run (80); }));
    loop->run (300);

    const auto& requests = open.frame().getRequests();
    ASSERT_FALSE (requests.empty()) << "no resizeView while the corner was dragged";
    for (const auto& request : requests)
    {
        EXPECT_EQ (request.first, 2 * request.second) << describe (request);
        EXPECT_GE (request.first, 264);
        EXPECT_LE (request.first, 2640);
    }
    EXPECT_GT (requests.back().first, 500) << "the drag made the editor no larger";
    EXPECT_EQ (open.getSize(), std::optional<Size> (requests.back()));
    EXPECT_EQ (open.getChildSize(), std::optional<Size> (requests.back()));
}

// Several instances' views at once, each on a run loop of its own frame's: while a view is open
// something is registered to drive the views; a closed view's loop holds nothing; once all are
// closed nothing is left registered, and nothing was unregistered that was not there.
TEST_F (Editor, RunLoopRegistrationsComeAndGoWithTheirViews)
{
    expectRegistrationsFollowTheViews (false);
}

// The same with one run loop for every frame, as many hosts have.
TEST_F (Editor, ViewsSharingOneRunLoopKeepTheirRegistrations)
{
    expectRegistrationsFollowTheViews (true);
}

// Every reference the plug-in takes to the host's run loop is given back once its views are.
TEST_F (Editor, RunLoopReferencesAreGivenBack)
{
    {
        auto instance = makeInstance();
        ASSERT_NE (instance, nullptr);
        OpenView open (*instance->controller(), *loop);
        ASSERT_TRUE (open.isOpen()) << open.getError();
        loop->run (100);
    }
    EXPECT_EQ (loop->referencesHeld(), 0) << "references to the host's run loop never given back";
}

// A second view of one controller while the first is open is refused or works; a view made
// again once the first closed works; a view of another name is refused.
TEST_F (Editor, AnotherViewOfTheSameController)
{
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    {
        OpenView first (*instance->controller(), *loop);
        ASSERT_TRUE (first.isOpen()) << first.getError();
        OpenView second (*instance->controller(), *loop);
        if (second.getError() != "createView (\"editor\") gave no view")
        {
            EXPECT_TRUE (second.isOpen()) << second.getError();
        }
        loop->run (50);
    }
    OpenView again (*instance->controller(), *loop);
    EXPECT_TRUE (again.isOpen()) << again.getError();
    EXPECT_EQ (instance->controller()->createView ("no such view"), nullptr);
}
