#pragma once

#include "ClapApi.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

/** The host side of one plug-in instance, written against the CLAP interface alone, as strict
    as CLAP validators are: every call the plug-in makes is checked against the thread and state
    CLAP allows it in (main thread, audio thread, active or not, never while being created or
    after destroy), and what the plug-in logs is kept, so that a test can fail on an error or on
    misbehaviour it reports. The main thread is the thread that made the host.
*/
class StrictHost
{
public:
    /** One descriptor table for the whole process, as some hosts keep: a descriptor another
        instance registered is refused. */
    class FdTable
    {
    public:
        bool add (int fd, const StrictHost* owner);
        bool remove (int fd, const StrictHost* owner);
        bool owns (int fd, const StrictHost* owner) const;

    private:
        mutable std::mutex mutex;
        std::map<int, const StrictHost*> owners;
    };

    struct Options
    {
        bool fdSupport = true; // clap.posix-fd-support, where the platform has descriptors
        bool timerSupport = true; // clap.timer-support
        bool acceptResize = true; // the answer to gui.request_resize
        FdTable* sharedFds = nullptr; // a process-wide table instead of the host's own
    };

    struct LogLine
    {
        clap_log_severity severity;
        std::string message;
    };

    StrictHost();
    explicit StrictHost (const Options&);
    ~StrictHost();

    const clap_host* get() const noexcept { return &host; }
    const Options& getOptions() const noexcept { return options; }

    // The instance's life as the host sees it: callbacks are allowed only between attach and
    // detach, and some only while the plug-in is (in)active.
    void beginCreate() noexcept { creating = true; }
    void attach (const clap_plugin*) noexcept;
    void setActive (bool) noexcept;
    void detach();

    /** One turn of the host's main loop: timers that are due, descriptors that are ready, and
        the main-thread callback if the plug-in asked for one. */
    void runMainThreadWork();

    /** What gui.request_resize sizes the host accepted go to, as a host resizes its frame. */
    std::function<void (uint32_t, uint32_t)> onResizeAccepted;

    bool isMainThread() const noexcept { return std::this_thread::get_id() == mainThread; }

    // What the plug-in asked of the host.
    bool hasCallbackRequest() const noexcept { return callbackRequested; }
    int getFlushRequests() const noexcept { return flushRequests; }
    int getRescans() const noexcept { return rescans; }
    std::vector<std::pair<uint32_t, uint32_t>> getResizeRequests() const;
    size_t getTimerCount() const;
    size_t getFdCount() const;
    std::vector<LogLine> getLog() const;
    std::vector<std::string> getViolations() const;

    /** What a strict host fails a plug-in on: logged errors and reports of misbehaviour (other
        than the severities allowed), and the calls it made against CLAP's rules. */
    std::vector<std::string> getComplaints (const std::set<clap_log_severity>& allowed = {}) const;

    StrictHost (const StrictHost&) = delete;
    StrictHost& operator= (const StrictHost&) = delete;

private:
    struct Timer
    {
        clap_id id;
        std::chrono::milliseconds period;
        std::chrono::steady_clock::time_point due;
    };

    static StrictHost& from (const clap_host*) noexcept;
    static const void* getExtension (const clap_host*, const char* id);

    /** Notes a call the plug-in may not make now; false when it may not. */
    bool check (const char* call, bool allowed, const char* rule);
    bool callable (const char* call);
    bool onMainThread (const char* call);
    void log (clap_log_severity, const char*);

    bool registerFd (int fd, clap_posix_fd_flags_t);
    bool modifyFd (int fd, clap_posix_fd_flags_t);
    bool unregisterFd (int fd);
    bool registerTimer (uint32_t period, clap_id*);
    bool unregisterTimer (clap_id);
    bool requestResize (uint32_t width, uint32_t height);

    Options options;
    clap_host host;
    const std::thread::id mainThread;
    const clap_plugin* plugin = nullptr;
    std::atomic<bool> creating { false }, attached { false }, destroyed { false }, active { false };
    std::atomic<bool> callbackRequested { false };
    std::atomic<int> flushRequests { 0 }, rescans { 0 };

    mutable std::mutex mutex; // guards what follows
    std::vector<LogLine> logLines;
    std::vector<std::string> violations;
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;
    std::vector<Timer> timers;
    std::map<int, clap_posix_fd_flags_t> fds;
    FdTable ownFds;
    clap_id nextTimer = 1;
};
