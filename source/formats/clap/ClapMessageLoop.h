#pragma once

#include "ClapApi.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

#include <vector>

/** Runs the framework's message loop on the host's main thread. On Windows the host's own
    message loop already does. On Linux the framework waits on file descriptors (its message
    queue, the X display) which no thread of ours polls inside a host: they go to the host through
    clap.posix-fd-support, and with a host that lacks it, or refuses one of them (some keep one
    table for the process, and the descriptors are the same for every instance), a
    clap.timer-support timer polls them.
*/
class ClapMessageLoop
#if JUCE_LINUX || JUCE_BSD
    : private juce::LinuxEventLoopInternal::Listener
#endif
{
public:
    explicit ClapMessageLoop (const clap_host& host);
#if JUCE_LINUX || JUCE_BSD
    ~ClapMessageLoop() override;
#else
    ~ClapMessageLoop();
#endif

    /** Whether the host drives the loop (or none is needed here). */
    bool isDriven() const noexcept;

    void onFd (int fd);
    void onTimer (clap_id);

private:
#if JUCE_LINUX || JUCE_BSD
    void fdCallbacksChanged() override;
    void startPolling();

    const clap_host& host;
    const clap_host_posix_fd_support* hostFds = nullptr;
    const clap_host_timer_support* hostTimers = nullptr;
    std::vector<int> registeredFds;
    bool fdRefused = false;
    clap_id timer = CLAP_INVALID_ID;
#endif

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapMessageLoop)
};
