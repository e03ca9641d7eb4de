/*
 * Serves a plug-in's descriptors and timers on the calling thread and takes an editor view through
 * its life inside a host window. Opening a view gives it a frame, and the view can reach the run
 * loop by querying that frame. What it registers there is called back only while run() is
 * executing. Resize requests come back through the frame, which passes an accepted size to the
 * window and then to the view. The loop and the frame hold plain pointers and references, so the
 * loop must outlive the views that use it.
 */
#include "EditorHost.h"

#include <algorithm>
#include <chrono>
#include <poll.h>
#include <thread>

namespace
{
// Milliseconds on a monotonic clock, so a change of the wall clock neither fires timers early nor
// stalls them.
double now()
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

namespace EditorHost
{
tresult PLUGIN_API RunLoop::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (handler == nullptr || fd < 0)
        return kInvalidArgument;
    // Duplicates are not checked: one handler may be listed several times, for instance once per
    // descriptor.
    handlers.push_back ({ handler, fd });
    return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterEventHandler (Linux::IEventHandler* handler)
{
    const auto before = handlers.size();
    // Removes each entry of this handler, whatever its descriptor: a handler registered for two
    // descriptors is gone after one call.
    handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [&] (const Handler& each)
                                    { return each.handler == handler; }),
                    handlers.end());
    if (handlers.size() == before)
    {
        // Nothing was removed, so the call is counted for strayUnregistrations() as well as
        // refused.
        ++strays;
        return kResultFalse;
    }
    return kResultOk;
}

tresult PLUGIN_API RunLoop::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    if (handler == nullptr || milliseconds == 0)
        return kInvalidArgument;
    // The first call comes one full interval after registration, not at once.
    timers.push_back ({ handler, milliseconds, now() + (double) milliseconds });
    return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterTimer (Linux::ITimerHandler* handler)
{
    const auto before = timers.size();
    timers.erase (std::remove_if (timers.begin(), timers.end(), [&] (const Timer& each)
                                  { return each.handler == handler; }),
                  timers.end());
    if (timers.size() == before)
    {
        ++strays;
        return kResultFalse;
    }
    return kResultOk;
}

tresult PLUGIN_API RunLoop::queryInterface (const TUID asked, void** object)
{
    return Vst3::answerQuery (this, asked, object, FUnknown_iid, (Linux::IRunLoop*) nullptr, Linux::IRunLoop_iid, (Linux::IRunLoop*) nullptr);
}

// Makes at least one pass, even for 0 milliseconds. The end is checked only between passes, so a
// slow handler can make the call last longer than asked.
void RunLoop::run (int milliseconds)
{
    const auto end = now() + milliseconds;
    do
    {
        // A copy: a handler may register or unregister while it is served.
        const auto readable = [this]
        {
            std::vector<pollfd> fds;
            for (const auto& each : handlers)
                fds.push_back ({ each.fd, POLLIN, 0 });
            // Waits at most 2 ms, so that timers are still looked at when no descriptor has
            // anything to say.
            poll (fds.data(), (nfds_t) fds.size(), 2);
            std::vector<Handler> ready;
            for (size_t i = 0; i < fds.size(); ++i)
                if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                    ready.push_back (handlers[i]);
            return ready;
        }();
        if (handlers.empty())
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        // A handler served earlier in this pass may have unregistered a later one, so each is
        // looked up again, by handler and descriptor, before it is called.
        for (const auto& each : readable)
            if (std::any_of (handlers.begin(), handlers.end(), [&] (const Handler& h)
                             { return h.handler == each.handler && h.fd == each.fd; }))
            {
                each.handler->onFDIsSet (each.fd);
                ++served;
            }
        const auto due = now();
        // Goes by index and reads the size anew each time, because onTimer may change the vector
        // and invalidate iterators.
        for (size_t i = 0; i < timers.size(); ++i)
            if (timers[i].due <= due)
            {
                // Counted from this pass, so missed periods are not made up: a 20 ms timer due at
                // 100 but served at 130 is next due at 150. It is set before the call, since
                // timers[i] may be another entry afterwards.
                timers[i].due = due + (double) timers[i].interval;
                auto* handler = timers[i].handler;
                handler->onTimer();
                ++served;
            }
    } while (now() < end);
}

PlugFrame::PlugFrame (RunLoop& loopIn, ::HostWindow& windowIn)
    : loop (loopIn), window (windowIn)
{
}

tresult PLUGIN_API PlugFrame::resizeView (IPlugView* view, ViewRect* newSize)
{
    if (view == nullptr || newSize == nullptr)
        return kInvalidArgument;
    // Recorded before the refusal below, so getRequests() includes refused sizes too.
    requests.push_back ({ newSize->getWidth(), newSize->getHeight() });
    if (refusing)
        return kResultFalse;
    // As hosts do: the window takes the size, then the view is told.
    window.setSize (newSize->getWidth(), newSize->getHeight());
    // onSize gets a copy, so a view that writes to its rectangle leaves the caller's alone.
    ViewRect size = *newSize;
    view->onSize (&size);
    return kResultOk;
}

tresult PLUGIN_API PlugFrame::queryInterface (const TUID asked, void** object)
{
    // Hosts' frames hand out their run loop as well.
    if (Vst3::sameId (asked, Linux::IRunLoop_iid))
    {
        // The caller receives a counted reference, which shows in referencesHeld() until it is
        // released.
        loop.addRef();
        *object = static_cast<Linux::IRunLoop*> (&loop);
        return kResultOk;
    }
    return Vst3::answerQuery (this, asked, object, FUnknown_iid, (IPlugFrame*) nullptr, IPlugFrame_iid, (IPlugFrame*) nullptr);
}

// Each failed step leaves its reason in error and returns with attached still false; close() then
// undoes whatever had been set up.
OpenView::OpenView (Vst::IEditController& controller, RunLoop& loop, Closing closingIn)
    : closing (closingIn)
{
    viewRef = Vst3::Ref<IPlugView>::adopt (controller.createView (Vst::ViewType::kEditor));
    if (! viewRef)
    {
        error = "createView (\"editor\") gave no view";
        return;
    }
    if (viewRef->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultOk)
    {
        error = "X11EmbedWindowID is not supported";
        return;
    }
    ViewRect rect {};
    if (viewRef->getSize (&rect) != kResultOk || rect.getWidth() <= 0 || rect.getHeight() <= 0)
    {
        error = "getSize before attached gave no size";
        return;
    }
    sizeBefore = { rect.getWidth(), rect.getHeight() };
    hostWindow = std::make_unique<::HostWindow> (rect.getWidth(), rect.getHeight());
    if (! hostWindow->isOpen())
    {
        error = "no window of the host's own";
        return;
    }
    frameRef = Vst3::Ref<PlugFrame>::adopt (new PlugFrame (loop, *hostWindow));
    if (viewRef->setFrame (frameRef.get()) != kResultOk)
    {
        error = "setFrame failed";
        return;
    }
    // The X11 window's id itself travels in the pointer argument, not the address of a variable
    // holding it.
    if (viewRef->attached (reinterpret_cast<void*> (hostWindow->getClapWindow().x11), kPlatformTypeX11EmbedWindowID) != kResultOk)
    {
        error = "attached failed";
        return;
    }
    attached = true;
}

std::optional<Size> OpenView::getChildSize() const
{
    // Empty before the host window exists and after close(), as well as when the window has no
    // child.
    if (const auto child = hostWindow != nullptr ? hostWindow->getChild() : std::nullopt)
        return Size { child->width, child->height };
    return std::nullopt;
}

std::optional<Size> OpenView::getSize() const
{
    ViewRect rect {};
    if (! viewRef || viewRef->getSize (&rect) != kResultOk)
        return std::nullopt;
    return Size { rect.getWidth(), rect.getHeight() };
}

// Can be called again without effect, as the destructor does after an explicit close. A view that
// was never attached gets no removed(), only setFrame (nullptr), whichever order was chosen.
void OpenView::close()
{
    if (! viewRef)
        return;
    if (attached && closing == Closing::frameClearedThenRemoved)
        viewRef->setFrame (nullptr);
    if (attached)
        viewRef->removed();
    if (closing == Closing::removedThenFrameCleared || ! attached)
        viewRef->setFrame (nullptr);
    attached = false;
    // The view goes first, while the frame and the window it was using still exist.
    viewRef.reset();
    frameRef.reset();
    hostWindow.reset();
}
} // namespace EditorHost
