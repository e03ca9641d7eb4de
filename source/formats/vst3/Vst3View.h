#pragma once

#include "EmbeddedEditor.h"
#include "HostDrivenMessageLoop.h"
#include "Vst3Api.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>

class Vst3Controller;
class Vst3Instance;

/** The processor's editor in the host's window: an X11 child on Linux, a child window on
    Windows. Sizes towards the host are physical pixels, 2:1 within the editor's limits, as
    checkSizeConstraint answers them; the editor's own corner asks the host's frame to follow
    and goes back to the frame's size where it refuses.

    On Linux the host's run loop, from its frame, drives the framework's message loop while the
    view is attached: each of the framework's descriptors gets an event handler of this view's
    own, so that removing one view leaves every other view's handlers with the host.
*/
class Vst3View : public Steinberg::IPlugView
    , public Steinberg::IPlugViewContentScaleSupport
{
public:
    /** The editor is made here, so that a host may ask its size before attaching it. */
    Vst3View (Vst3Controller&, std::shared_ptr<Vst3Instance>);
    virtual ~Vst3View();

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return refCount.add(); }
    Steinberg::uint32 PLUGIN_API release() override { return refCount.release (this); }

    // IPlugView
    Steinberg::tresult PLUGIN_API isPlatformTypeSupported (Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API attached (void* parent, Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API removed() override;
    Steinberg::tresult PLUGIN_API onWheel (float) override;
    Steinberg::tresult PLUGIN_API onKeyDown (Steinberg::char16, Steinberg::int16, Steinberg::int16) override;
    Steinberg::tresult PLUGIN_API onKeyUp (Steinberg::char16, Steinberg::int16, Steinberg::int16) override;
    Steinberg::tresult PLUGIN_API getSize (Steinberg::ViewRect*) override;
    Steinberg::tresult PLUGIN_API onSize (Steinberg::ViewRect*) override;
    Steinberg::tresult PLUGIN_API onFocus (Steinberg::TBool) override;
    Steinberg::tresult PLUGIN_API setFrame (Steinberg::IPlugFrame*) override;
    Steinberg::tresult PLUGIN_API canResize() override;
    Steinberg::tresult PLUGIN_API checkSizeConstraint (Steinberg::ViewRect*) override;

    // IPlugViewContentScaleSupport
    Steinberg::tresult PLUGIN_API setContentScaleFactor (ScaleFactor) override;

private:
    /** Host values to the editor, the editor's gestures to the host, while attached. */
    struct Exchange : private juce::Timer
    {
        explicit Exchange (Vst3Controller& c)
            : controller (c) { startTimerHz (30); }
        ~Exchange() override { stopTimer(); }
        void timerCallback() override;
        Vst3Controller& controller;
    };

    bool makeEditor();
    void endEditor();
    bool askHostToResize (uint32_t width, uint32_t height);

#if JUCE_LINUX || JUCE_BSD
    class Handler;

    /** The framework's message loop on the host's run loop, while the view is attached. */
    class RunLoop : private HostDrivenMessageLoop::Host
    {
    public:
        explicit RunLoop (Steinberg::Linux::IRunLoop&);
        ~RunLoop() override;

        bool isDriven() const noexcept { return loop->isDriven(); }
        void onFd (int fd)
        {
            if (loop != nullptr)
                loop->onFd (fd);
        }
        void onTimer()
        {
            if (loop != nullptr)
                loop->onTimer();
        }

    private:
        bool canWatchFds() const override { return true; }
        bool watchFd (int fd) override;
        void unwatchFd (int fd) override;
        bool startTimer (uint32_t periodMs) override;
        void stopTimer() override;

        Steinberg::IPtr<Steinberg::Linux::IRunLoop> host;
        std::map<int, Steinberg::IPtr<Handler>> fdHandlers;
        Steinberg::IPtr<Handler> timerHandler;
        std::unique_ptr<HostDrivenMessageLoop> loop;
    };

    std::unique_ptr<RunLoop> runLoop;
#endif

    Vst3RefCount refCount;
    Steinberg::IPtr<Steinberg::Vst::IEditController> keepController;
    Vst3Controller& controller;
    std::shared_ptr<Vst3Instance> instance;
    std::unique_ptr<EmbeddedEditor> editor;
    std::unique_ptr<Exchange> exchange;
    juce::uint32 editorMadeAt = 0;
    Steinberg::IPlugFrame* frame = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vst3View)
};
