#pragma once

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

#include <cstdint>
#include <vector>

/** Runs the framework's message loop on a host's main thread. On Windows the host's own message
    loop already does. On Linux the framework waits on file descriptors (its message queue, the X
    display) which no thread of ours polls inside a host: they go to the host to watch, and with a
    host that cannot, or refuses one of them (some keep one table for the process, and the
    descriptors are the same for every instance), a timer of the host's polls them all.
*/
class HostDrivenMessageLoop
#if JUCE_LINUX || JUCE_BSD
    : private juce::LinuxEventLoopInternal::Listener
#endif
{
public:
    /** What a host offers, in its format's words; called on the main thread. */
    struct Host
    {
        virtual ~Host() = default;
        virtual bool canWatchFds() const = 0;
        /** Asks the host to call onFd when the descriptor is readable; false when it refuses. */
        virtual bool watchFd (int fd) = 0;
        virtual void unwatchFd (int fd) = 0;
        /** Asks for onTimer every so often; false when the host has no timers. */
        virtual bool startTimer (uint32_t periodMs) = 0;
        virtual void stopTimer() = 0;
    };

    explicit HostDrivenMessageLoop (Host&);
#if JUCE_LINUX || JUCE_BSD
    ~HostDrivenMessageLoop() override;
#else
    ~HostDrivenMessageLoop();
#endif

    /** Whether the host drives the loop (or none is needed here). */
    bool isDriven() const noexcept;

    void onFd (int fd);
    void onTimer();

private:
#if JUCE_LINUX || JUCE_BSD
    void fdCallbacksChanged() override;
    void startPolling();

    Host& host;
    bool watching = false, fdRefused = false, polling = false;
    std::vector<int> watchedFds;
#endif

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostDrivenMessageLoop)
};
