/*
 * Implements HostDrivenMessageLoop's Host interface with the CLAP host's descriptor and timer
 * extensions.
 */
#include "ClapMessageLoop.h"

ClapMessageLoop::ClapMessageLoop (const clap_host& hostIn)
    : host (hostIn)
{
#if JUCE_LINUX || JUCE_BSD
    hostFds = static_cast<const clap_host_posix_fd_support*> (host.get_extension (&host, CLAP_EXT_POSIX_FD_SUPPORT));
    // An extension lacking register or unregister counts as absent, so the methods below need only
    // test the pointer.
    if (hostFds != nullptr && (hostFds->register_fd == nullptr || hostFds->unregister_fd == nullptr))
        hostFds = nullptr;
    hostTimers = static_cast<const clap_host_timer_support*> (host.get_extension (&host, CLAP_EXT_TIMER_SUPPORT));
    if (hostTimers != nullptr && (hostTimers->register_timer == nullptr || hostTimers->unregister_timer == nullptr))
        hostTimers = nullptr;
#endif
    // Made last, because the loop may ask this object for descriptors or timers as soon as it
    // exists.
    loop = std::make_unique<HostDrivenMessageLoop> (static_cast<HostDrivenMessageLoop::Host&> (*this));
}

ClapMessageLoop::~ClapMessageLoop()
{
    loop.reset();
}

void ClapMessageLoop::onTimer (clap_id id)
{
    if (id == timer && timer != CLAP_INVALID_ID)
        loop->onTimer();
}

bool ClapMessageLoop::canWatchFds() const
{
    return hostFds != nullptr;
}

bool ClapMessageLoop::watchFd (int fd)
{
    return hostFds != nullptr && hostFds->register_fd (&host, fd, CLAP_POSIX_FD_READ);
}

void ClapMessageLoop::unwatchFd (int fd)
{
    if (hostFds != nullptr)
        hostFds->unregister_fd (&host, fd);
}

bool ClapMessageLoop::startTimer (uint32_t periodMs)
{
    // A refusal resets the id, even if the host has written to it.
    if (hostTimers == nullptr || ! hostTimers->register_timer (&host, periodMs, &timer))
        timer = CLAP_INVALID_ID;
    return timer != CLAP_INVALID_ID;
}

void ClapMessageLoop::stopTimer()
{
    // A valid id implies that hostTimers is set, since startTimer alone stores one.
    if (timer != CLAP_INVALID_ID)
        hostTimers->unregister_timer (&host, timer);
    timer = CLAP_INVALID_ID;
}
