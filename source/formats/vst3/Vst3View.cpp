#include "Vst3View.h"

#include "Vst3Controller.h"
#include "Vst3Instance.h"
#include "processor/MarluneAudioProcessor.h"

#include <cmath>
#include <cstring>

using namespace Steinberg;

#if JUCE_LINUX || JUCE_BSD
// Delivers one pending message of the framework's queue; defined by the framework, which
// declares it only for its own wrappers.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
#endif

namespace
{
#if JUCE_WINDOWS
const auto platformType = kPlatformTypeHWND;
#else
const auto platformType = kPlatformTypeX11EmbedWindowID;
#endif
} // namespace

#if JUCE_LINUX || JUCE_BSD
/** What the host's run loop calls: one for each descriptor (the run loop removes a handler with
    all it watches) and one for the timer. Counted on its own, as the host holds it. */
class Vst3View::Handler : public Linux::IEventHandler
    , public Linux::ITimerHandler
{
public:
    explicit Handler (RunLoop& owner)
        : loop (&owner) {}
    virtual ~Handler() = default;

    tresult PLUGIN_API queryInterface (const TUID interfaceId, void** obj) override
    {
        return Vst3Query::answer<Linux::IEventHandler, Linux::ITimerHandler> (*this, interfaceId, obj);
    }
    uint32 PLUGIN_API addRef() override { return refCount.add(); }
    uint32 PLUGIN_API release() override { return refCount.release (this); }

    void PLUGIN_API onFDIsSet (Linux::FileDescriptor fd) override
    {
        if (loop != nullptr)
            loop->onFd (fd);
    }

    void PLUGIN_API onTimer() override
    {
        if (loop != nullptr)
            loop->onTimer();
    }

    /** A host may call a handler it still holds after the view let it go. */
    void detach() { loop = nullptr; }

private:
    Vst3RefCount refCount;
    RunLoop* loop;
};

Vst3View::RunLoop::RunLoop (Linux::IRunLoop& hostLoop)
    : host (&hostLoop)
{
    loop = std::make_unique<HostDrivenMessageLoop> (static_cast<HostDrivenMessageLoop::Host&> (*this));
}

Vst3View::RunLoop::~RunLoop()
{
    loop.reset();
}

bool Vst3View::RunLoop::watchFd (int fd)
{
    auto handler = owned (new Handler (*this));
    if (host->registerEventHandler (handler, fd) != kResultTrue)
    {
        handler->detach();
        return false;
    }
    fdHandlers[fd] = handler;
    return true;
}

void Vst3View::RunLoop::unwatchFd (int fd)
{
    const auto found = fdHandlers.find (fd);
    if (found == fdHandlers.end())
        return;
    host->unregisterEventHandler (found->second);
    found->second->detach();
    fdHandlers.erase (found);
}

bool Vst3View::RunLoop::startTimer (uint32_t periodMs)
{
    auto handler = owned (new Handler (*this));
    if (host->registerTimer (handler, periodMs) != kResultTrue)
    {
        handler->detach();
        return false;
    }
    timerHandler = handler;
    return true;
}

void Vst3View::RunLoop::stopTimer()
{
    if (timerHandler == nullptr)
        return;
    host->unregisterTimer (timerHandler);
    timerHandler->detach();
    timerHandler = nullptr;
}
#endif

//==============================================================================
Vst3View::Vst3View (Vst3Controller& owner, std::shared_ptr<Vst3Instance> instanceIn)
    : keepController (static_cast<Vst::IEditController*> (&owner))
    , controller (owner)
    , instance (std::move (instanceIn))
{
    makeEditor();
}

Vst3View::~Vst3View()
{
    removed();
    endEditor();
}

bool Vst3View::makeEditor()
{
    // One editor for the processor at a time: a view attached again after removed() makes its
    // own only when no other view holds one.
    auto& processor = instance->getProcessor();
    if (editor == nullptr && processor.getActiveEditor() == nullptr)
        if (auto* created = processor.createEditorIfNeeded())
        {
            editor = std::make_unique<EmbeddedEditor> (created, [this] (uint32_t width, uint32_t height)
                                                       { return askHostToResize (width, height); });
            editorMadeAt = juce::Time::getMillisecondCounter();
        }
    return editor != nullptr;
}

void Vst3View::endEditor()
{
    if (editor == nullptr)
        return;
    editor.reset();

#if JUCE_LINUX || JUCE_BSD
    // The editor starts a timer when it is made, which runs a few milliseconds later. A host that
    // drives its loop has run it; where nothing ran the framework's messages (a view never
    // attached, a loop never run), it would outlive the framework: the framework's messages and
    // due timers run here until it has, briefly, and it finds no editor.
    constexpr juce::uint32 timerDueMs = 20;
    for (;;)
    {
        for (int i = 0; i < 256 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
        {
        }
        juce::Timer::callPendingTimersSynchronously();
        if (juce::Time::getMillisecondCounter() - editorMadeAt >= timerDueMs)
            break;
        juce::Thread::sleep (1);
    }
#endif
}

tresult PLUGIN_API Vst3View::queryInterface (const TUID interfaceId, void** obj)
{
    return Vst3Query::answer<IPlugView, IPlugViewContentScaleSupport> (*this, interfaceId, obj);
}

//==============================================================================
tresult PLUGIN_API Vst3View::isPlatformTypeSupported (FIDString type)
{
    return type != nullptr && std::strcmp (type, platformType) == 0 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API Vst3View::attached (void* parent, FIDString type)
{
    if (parent == nullptr || isPlatformTypeSupported (type) != kResultTrue || exchange != nullptr || ! makeEditor())
        return kResultFalse;

#if JUCE_LINUX || JUCE_BSD
    // Without a run loop of the host's nothing would ever paint the editor or update it.
    FUnknownPtr<Linux::IRunLoop> hostLoop (frame);
    if (hostLoop == nullptr)
        hostLoop = controller.getHostContext();
    if (hostLoop != nullptr)
        runLoop = std::make_unique<RunLoop> (*hostLoop);
    if (runLoop == nullptr || ! runLoop->isDriven())
    {
        runLoop.reset();
        return kResultFalse;
    }
#endif

    if (! editor->attach (parent))
        return kResultFalse;
    exchange = std::make_unique<Exchange> (controller);
    return kResultTrue;
}

tresult PLUGIN_API Vst3View::removed()
{
    if (exchange == nullptr)
        return kResultFalse;

    exchange.reset();
    controller.exchangeWithEditor();
    endEditor();
#if JUCE_LINUX || JUCE_BSD
    runLoop.reset();
#endif
    return kResultOk;
}

tresult PLUGIN_API Vst3View::onWheel (float)
{
    return kResultFalse;
}

tresult PLUGIN_API Vst3View::onKeyDown (char16, int16, int16)
{
    return kResultFalse;
}

tresult PLUGIN_API Vst3View::onKeyUp (char16, int16, int16)
{
    return kResultFalse;
}

tresult PLUGIN_API Vst3View::onFocus (TBool)
{
    return kResultOk;
}

tresult PLUGIN_API Vst3View::setFrame (IPlugFrame* newFrame)
{
    frame = newFrame;
    return kResultTrue;
}

//==============================================================================
tresult PLUGIN_API Vst3View::getSize (ViewRect* size)
{
    if (size == nullptr || editor == nullptr)
        return kInvalidArgument;

    // The editor's own size at this moment, also right before a host's onSize.
    uint32_t width = 0, height = 0;
    editor->getSize (width, height);
    *size = ViewRect (0, 0, (int32) width, (int32) height);
    return kResultTrue;
}

tresult PLUGIN_API Vst3View::onSize (ViewRect* newSize)
{
    if (newSize == nullptr || editor == nullptr)
        return kInvalidArgument;

    // A host that skipped checkSizeConstraint gets the nearest size the editor takes.
    auto width = (uint32_t) juce::jmax (0, newSize->getWidth()), height = (uint32_t) juce::jmax (0, newSize->getHeight());
    editor->adjustSize (width, height);
    editor->setSize (width, height);
    return kResultTrue;
}

tresult PLUGIN_API Vst3View::canResize()
{
    return editor != nullptr && editor->canResize() ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API Vst3View::checkSizeConstraint (ViewRect* rect)
{
    if (rect == nullptr || editor == nullptr)
        return kInvalidArgument;

    auto width = (uint32_t) juce::jmax (0, rect->getWidth()), height = (uint32_t) juce::jmax (0, rect->getHeight());
    editor->adjustSize (width, height);
    rect->right = rect->left + (int32) width;
    rect->bottom = rect->top + (int32) height;
    return kResultTrue;
}

tresult PLUGIN_API Vst3View::setContentScaleFactor (ScaleFactor factor)
{
    // The framework takes the display's scale from the system, and sizes follow it: a host's
    // factor is taken only where it is that scale already.
    const auto& desktop = juce::Desktop::getInstance();
    const auto* display = desktop.getDisplays().getPrimaryDisplay();
    const auto scale = (display != nullptr ? display->scale : 1.0) * (double) desktop.getGlobalScaleFactor();
    return std::abs ((double) factor - scale) < 0.01 ? kResultTrue : kResultFalse;
}

bool Vst3View::askHostToResize (uint32_t width, uint32_t height)
{
    ViewRect size (0, 0, (int32) width, (int32) height);
    return frame != nullptr && frame->resizeView (this, &size) == kResultTrue;
}

void Vst3View::Exchange::timerCallback()
{
    controller.exchangeWithEditor();
}
