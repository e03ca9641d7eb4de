#pragma once

#include "HostWindow.h"
#include "Vst3Api.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

/** The host's side of the editor on Linux: a run loop that records what each plug-in registers
    with it and serves it on the main thread, a frame per view (around a top-level X11 window of
    the host's, the CLAP level's HostWindow; it answers IRunLoop as hosts' frames do and takes or
    refuses the view's resize requests), and the view opened and closed in the order hosts use.
*/
namespace EditorHost
{
using namespace Steinberg;
using Size = std::pair<int, int>;

/** Owned by the host (the test), which outlives every view: references the plug-in takes are
    counted, not owned, so that one it never gives back is seen rather than leaked. */
class RunLoop final : public Linux::IRunLoop
{
public:
    uint32 PLUGIN_API addRef() override { return (uint32) ++references + 1; }
    uint32 PLUGIN_API release() override { return (uint32) --references + 1; }
    /** References taken by the plug-in and not given back. */
    int referencesHeld() const noexcept { return references.load(); }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler*, Linux::FileDescriptor) override;
    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler*) override;
    tresult PLUGIN_API registerTimer (Linux::ITimerHandler*, Linux::TimerInterval milliseconds) override;
    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler*) override;
    tresult PLUGIN_API queryInterface (const TUID, void**) override;

    /** Serves what is registered for a while: handlers whose descriptors are readable, timers
        that are due. */
    void run (int milliseconds);

    /** Registrations held now: descriptors, timers. */
    size_t handlerCount() const noexcept { return handlers.size(); }
    size_t timerCount() const noexcept { return timers.size(); }
    /** Calls served so far. */
    int servedCount() const noexcept { return served; }
    /** Unregistrations of what was not registered. */
    int strayUnregistrations() const noexcept { return strays; }

private:
    struct Handler
    {
        Linux::IEventHandler* handler;
        Linux::FileDescriptor fd;
    };
    struct Timer
    {
        Linux::ITimerHandler* handler;
        Linux::TimerInterval interval;
        double due;
    };
    std::vector<Handler> handlers;
    std::vector<Timer> timers;
    int served = 0, strays = 0;
    std::atomic<int> references { 0 };
};

class PlugFrame final : public Vst3::Object<IPlugFrame>
{
public:
    PlugFrame (RunLoop&, ::HostWindow&);
    tresult PLUGIN_API resizeView (IPlugView*, ViewRect*) override;
    tresult PLUGIN_API queryInterface (const TUID, void**) override;

    /** Resizes the view asks for, in order. */
    const std::vector<Size>& getRequests() const noexcept { return requests; }
    /** Requests are taken (the window resized, onSize called) unless refused. */
    void refuseRequests (bool refuse) noexcept { refusing = refuse; }

private:
    RunLoop& loop;
    ::HostWindow& window;
    std::vector<Size> requests;
    bool refusing = false;
};

/** One view of a controller in a window of its own, attached as hosts attach it. */
class OpenView
{
public:
    enum class Closing
    {
        removedThenFrameCleared, // removed (), then setFrame (nullptr)
        frameClearedThenRemoved // setFrame (nullptr), then removed (): the SDK's own editor host
    };

    /** createView, setFrame, then attached to a window of the view's own size at the screen's
        top left; isOpen() says whether each answered as it should. */
    OpenView (Vst::IEditController&, RunLoop&, Closing = Closing::removedThenFrameCleared);
    ~OpenView() { close(); }

    bool isOpen() const noexcept { return attached; }
    const std::string& getError() const noexcept { return error; }
    IPlugView& view() const noexcept { return *viewRef.get(); }
    PlugFrame& frame() const noexcept { return *frameRef.get(); }
    ::HostWindow& window() const noexcept { return *hostWindow; }
    /** The size of the plug-in's window inside ours. */
    std::optional<Size> getChildSize() const;
    /** The size getSize answered before attached. */
    Size getSizeBeforeAttached() const noexcept { return sizeBefore; }
    std::optional<Size> getSize() const;

    /** Closes as chosen and releases the view. */
    void close();

    OpenView (const OpenView&) = delete;
    OpenView& operator= (const OpenView&) = delete;

private:
    Closing closing;
    Vst3::Ref<IPlugView> viewRef;
    Vst3::Ref<PlugFrame> frameRef;
    std::unique_ptr<::HostWindow> hostWindow;
    Size sizeBefore {};
    bool attached = false;
    std::string error;
};
} // namespace EditorHost
