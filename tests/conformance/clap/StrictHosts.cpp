/*
 * Drives the plug-in's editor as a host would, for the tests that share this fixture. openEditor()
 * takes the gui calls in order and returns an Editor whose destructor ends the gui; the wait
 * helpers then run the main loop until the window or the plug-in reaches a state. lastCall is set
 * ahead of the gui calls that might hang, so that a watchdog on another thread can name the one in
 * progress.
 */
#include "StrictHosts.h"

void StrictHosts::SetUp()
{
    // The temporary home must stand before the base set-up runs. A failed ASSERT returns from here
    // at once, so ClapTest::SetUp() is then not reached.
    home.emplace();
    ASSERT_TRUE (home->isReady());
    ASSERT_TRUE (TemporaryHome::writeFreshCache (false, "https://calvenro.com/descargas/qyx-marlune"));
    ClapTest::SetUp();
}

const char* StrictHosts::windowApi()
{
#if defined(_WIN32)
    return CLAP_WINDOW_API_WIN32;
#else
    return CLAP_WINDOW_API_X11;
#endif
}

std::unique_ptr<StrictHosts::Editor> StrictHosts::openEditor (ClapInstance& instance, HostWindow& window)
{
    const auto* gui = instance.gui();
    if (gui == nullptr || ! window.isOpen())
    {
        ADD_FAILURE() << "no clap.gui or no window of ours";
        return nullptr;
    }
    const auto& plugin = instance.get();
    lastCall = "gui.create";
    if (! gui->is_api_supported (&plugin, windowApi(), false) || ! gui->create (&plugin, windowApi(), false))
    {
        ADD_FAILURE() << "gui.create (" << windowApi() << ", embedded) answered false";
        return nullptr;
    }
    // Made as soon as gui.create has succeeded, so each early return below still destroys the gui
    // through the Editor's destructor. Before this point there is nothing to destroy.
    auto editor = std::make_unique<Editor> (*this, instance);
    // The framework reads the display's scale itself; the answer does not matter here.
    lastCall = "gui.set_scale";
    gui->set_scale (&plugin, 1.0);
    lastCall = "gui.get_size";
    const auto size = editorSize (instance);
    if (size.first == 0 || size.second == 0)
    {
        ADD_FAILURE() << "gui.get_size gave no size";
        return nullptr;
    }
    window.setSize ((int) size.first, (int) size.second);
    const auto parent = window.getClapWindow();
    lastCall = "gui.set_parent";
    const auto embedded = gui->set_parent (&plugin, &parent);
    lastCall = "gui.show";
    if (! embedded || ! gui->show (&plugin))
    {
        ADD_FAILURE() << "gui.set_parent or gui.show answered false";
        return nullptr;
    }
    // Tells a hang in gui.show itself from one that comes later, while the test runs the main
    // loop.
    lastCall = "gui.show, which returned";
    return editor;
}

// Uses the instance and the fixture, so the Editor must go before the instance does; declaring it
// after the instance in a test ensures that.
StrictHosts::Editor::~Editor()
{
    owner.lastCall = "gui.destroy";
    instance.gui()->destroy (&instance.get());
    owner.runMainLoop (100);
}

StrictHosts::Size StrictHosts::editorSize (const ClapInstance& instance)
{
    uint32_t width = 0, height = 0;
    if (instance.gui() == nullptr || ! instance.gui()->get_size (&instance.get(), &width, &height))
        return { 0, 0 };
    return { width, height };
}

bool StrictHosts::waitForChildSize (HostWindow& window, Size size, int timeoutMilliseconds)
{
    return runMainLoopUntil ([&]
                             {
                                 const auto child = window.getChild();
                                 // A child that does not exist yet, or is not shown, just keeps
                                 // the wait going until the timeout.
                                 return child.has_value() && child->shown && (uint32_t) child->width == size.first && (uint32_t) child->height == size.second; },
                             timeoutMilliseconds);
}

bool StrictHosts::waitUntilPainted (HostWindow& window, int x, int y, int width, int height, int timeoutMilliseconds)
{
    return runMainLoopUntil ([&]
                             { return window.countColours (x, y, width, height) > 8; },
                             timeoutMilliseconds);
}

bool StrictHosts::clickUntil (HostWindow& window, int x, int y, const std::function<bool()>& done)
{
    // The callback lets the main loop run during the click, so the plug-in can handle the input as
    // it arrives.
    if (! window.click (x, y, [this]
                        { runMainLoop (100); }))
        return false;

    return waitWithNudges (window, done);
}

bool StrictHosts::waitWithNudges (HostWindow& window, const std::function<bool()>& done)
{
    // Now and then input waits inside the plug-in until the next X event reaches it (seen with
    // the framework's X connection: events already read off its descriptor wait until the
    // descriptor is ready again). A resting hand's small movement brings it, as it would for a
    // user.
    for (int second = 0; second < 20; ++second)
    {
        if (runMainLoopUntil (done, 1000))
            return true;
        window.nudge();
    }
    return false;
}
