#pragma once

#include "ClapApi.h"
#include "HostDrivenMessageLoop.h"

#include <memory>

/** The framework's message loop driven by a CLAP host: its descriptors watched through
    clap.posix-fd-support, a clap.timer-support timer where those fall short.
*/
class ClapMessageLoop : private HostDrivenMessageLoop::Host
{
public:
    explicit ClapMessageLoop (const clap_host& host);
    ~ClapMessageLoop() override;

    bool isDriven() const noexcept { return loop->isDriven(); }

    void onFd (int fd) { loop->onFd (fd); }
    void onTimer (clap_id);

private:
    bool canWatchFds() const override;
    bool watchFd (int fd) override;
    void unwatchFd (int fd) override;
    bool startTimer (uint32_t periodMs) override;
    void stopTimer() override;

    const clap_host& host;
    const clap_host_posix_fd_support* hostFds = nullptr;
    const clap_host_timer_support* hostTimers = nullptr;
    clap_id timer = CLAP_INVALID_ID;
    std::unique_ptr<HostDrivenMessageLoop> loop;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapMessageLoop)
};
