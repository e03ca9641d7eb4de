#pragma once

#include "ClapTest.h"
#include "HostWindow.h"
#include "TemporaryHome.h"

#include <atomic>
#include <memory>
#include <optional>
#include <utility>

/** What strict hosts do that the plug-in must answer as CLAP says: the tests of each such
    demand share this fixture, and with it the editor in a window of the host's own.
*/
class StrictHosts : public ClapTest
{
public:
    using Size = std::pair<uint32_t, uint32_t>;

protected:
    /** The editor's update check answers from a fresh cache in a home of the test's own: no
        network, and the user's own cache stays as it is. */
    void SetUp() override;

    static const char* windowApi();

    /** An editor shown in a window of ours; it goes as a host closes one before it destroys the
        plug-in: gui.destroy, then the main loop for a while, so that what it left queued runs. */
    class Editor
    {
    public:
        Editor (StrictHosts& ownerIn, ClapInstance& instanceIn)
            : owner (ownerIn), instance (instanceIn) {}
        ~Editor();

        Editor (const Editor&) = delete;
        Editor& operator= (const Editor&) = delete;

    private:
        StrictHosts& owner;
        ClapInstance& instance;
    };

    /** As a host shows an editor: create, the size it asks for, embedded into the window (which
        takes that size) and shown. nullptr, with the failure noted, when a step answers false. */
    std::unique_ptr<Editor> openEditor (ClapInstance&, HostWindow&);

    /** gui.get_size, or 0 x 0 when it answers false. */
    static Size editorSize (const ClapInstance&);

    /** Runs the main loop until the plug-in's window in ours is shown at this size. */
    bool waitForChildSize (HostWindow&, Size, int timeoutMilliseconds);

    /** Runs the main loop until an area of the plug-in's window shows a picture (more than a
        few colours), as it does once the editor has painted it. */
    bool waitUntilPainted (HostWindow&, int x, int y, int width, int height, int timeoutMilliseconds);

    /** The plug-in call made last by openEditor() and the editor's end, or one a test names,
        for a watchdog to name when one never returns. */
    std::atomic<const char*> lastCall { "none" };

    /** Clicks as a user does and runs the main loop until done() (false after 20 s). */
    bool clickUntil (HostWindow&, int x, int y, const std::function<bool()>& done);
    /** Runs the main loop until done() (false after 20 s), the pointer moving a little now and then. */
    bool waitWithNudges (HostWindow&, const std::function<bool()>& done);

    /** Gives the user's own home back now (a watchdog does before it ends a hung program). */
    void leaveHome() { home.reset(); }

private:
    std::optional<TemporaryHome> home;
};
