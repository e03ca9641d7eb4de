#include "HostDrivenMessageLoop.h"

#include <algorithm>

// Delivers one pending message of the framework's queue; defined by the framework, which
// declares it only for its own wrappers.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

#if JUCE_LINUX || JUCE_BSD

namespace
{
// Often enough for the editor's 60 Hz painting when the host offers only timers.
constexpr uint32_t pollingPeriodMs = 10;
} // namespace

HostDrivenMessageLoop::HostDrivenMessageLoop (Host& hostIn)
    : host (hostIn)
{
    if (host.canWatchFds())
    {
        watching = true;
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
        fdCallbacksChanged();
        return;
    }

    startPolling();
}

HostDrivenMessageLoop::~HostDrivenMessageLoop()
{
    if (watching)
    {
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
        for (const auto fd : watchedFds)
            host.unwatchFd (fd);
    }

    if (polling)
        host.stopTimer();
}

void HostDrivenMessageLoop::startPolling()
{
    if (! polling)
        polling = host.startTimer (pollingPeriodMs);
}

bool HostDrivenMessageLoop::isDriven() const noexcept
{
    return polling || (watching && ! fdRefused);
}

void HostDrivenMessageLoop::fdCallbacksChanged()
{
    auto wanted = juce::LinuxEventLoopInternal::getRegisteredFds();
    std::sort (wanted.begin(), wanted.end());

    for (const auto fd : watchedFds)
        if (! std::binary_search (wanted.begin(), wanted.end(), fd))
            host.unwatchFd (fd);

    std::vector<int> kept;
    for (const auto fd : wanted)
    {
        if (std::find (watchedFds.begin(), watchedFds.end(), fd) != watchedFds.end() || host.watchFd (fd))
            kept.push_back (fd);
        else
            fdRefused = true;
    }

    watchedFds = std::move (kept);

    // The timer polls every descriptor, so those the host did take may stay with it.
    if (fdRefused)
        startPolling();
}

void HostDrivenMessageLoop::onFd (int fd)
{
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}

void HostDrivenMessageLoop::onTimer()
{
    // Bounded, so that a flood of messages cannot hold the host's main thread.
    for (int i = 0; i < 256 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

#else

HostDrivenMessageLoop::HostDrivenMessageLoop (Host&)
{
}
HostDrivenMessageLoop::~HostDrivenMessageLoop() = default;
bool HostDrivenMessageLoop::isDriven() const noexcept { return true; }
void HostDrivenMessageLoop::onFd (int) {}
void HostDrivenMessageLoop::onTimer() {}

#endif
