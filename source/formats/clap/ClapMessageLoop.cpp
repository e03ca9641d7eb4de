#include "ClapMessageLoop.h"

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

ClapMessageLoop::ClapMessageLoop (const clap_host& hostIn)
    : host (hostIn)
{
    hostFds = static_cast<const clap_host_posix_fd_support*> (host.get_extension (&host, CLAP_EXT_POSIX_FD_SUPPORT));
    hostTimers = static_cast<const clap_host_timer_support*> (host.get_extension (&host, CLAP_EXT_TIMER_SUPPORT));
    if (hostTimers != nullptr && (hostTimers->register_timer == nullptr || hostTimers->unregister_timer == nullptr))
        hostTimers = nullptr;

    if (hostFds != nullptr && hostFds->register_fd != nullptr && hostFds->unregister_fd != nullptr)
    {
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
        fdCallbacksChanged();
        return;
    }

    hostFds = nullptr;
    startPolling();
}

void ClapMessageLoop::startPolling()
{
    if (timer == CLAP_INVALID_ID && hostTimers != nullptr && ! hostTimers->register_timer (&host, pollingPeriodMs, &timer))
        timer = CLAP_INVALID_ID;
}

ClapMessageLoop::~ClapMessageLoop()
{
    if (hostFds != nullptr)
    {
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
        for (const auto fd : registeredFds)
            hostFds->unregister_fd (&host, fd);
    }

    if (timer != CLAP_INVALID_ID)
        hostTimers->unregister_timer (&host, timer);
}

bool ClapMessageLoop::isDriven() const noexcept
{
    return timer != CLAP_INVALID_ID || (hostFds != nullptr && ! fdRefused);
}

void ClapMessageLoop::fdCallbacksChanged()
{
    auto wanted = juce::LinuxEventLoopInternal::getRegisteredFds();
    std::sort (wanted.begin(), wanted.end());

    for (const auto fd : registeredFds)
        if (! std::binary_search (wanted.begin(), wanted.end(), fd))
            hostFds->unregister_fd (&host, fd);

    std::vector<int> kept;
    for (const auto fd : wanted)
    {
        if (std::find (registeredFds.begin(), registeredFds.end(), fd) != registeredFds.end()
            || hostFds->register_fd (&host, fd, CLAP_POSIX_FD_READ))
            kept.push_back (fd);
        else
            fdRefused = true;
    }

    registeredFds = std::move (kept);

    // The timer polls every descriptor, so those the host did take may stay with it.
    if (fdRefused)
        startPolling();
}

void ClapMessageLoop::onFd (int fd)
{
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}

void ClapMessageLoop::onTimer (clap_id id)
{
    if (id != timer)
        return;

    // Bounded, so that a flood of messages cannot hold the host's main thread.
    for (int i = 0; i < 256 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

#else

ClapMessageLoop::ClapMessageLoop (const clap_host&)
{
}
ClapMessageLoop::~ClapMessageLoop() = default;
bool ClapMessageLoop::isDriven() const noexcept { return true; }
void ClapMessageLoop::onFd (int) {}
void ClapMessageLoop::onTimer (clap_id) {}

#endif
