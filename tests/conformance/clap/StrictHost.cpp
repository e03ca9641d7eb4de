/*
 * Plays the host for one plug-in: it hands out a clap_host with its extensions and judges the
 * calls that come back. The plug-in's calls arrive in captureless lambdas, find their StrictHost
 * through host_data and pass through callable(), onMainThread() or check(), which note a violation
 * when a rule is broken. Timers, descriptors and callback requests are only stored at first;
 * runMainThreadWork() later turns them into calls to the plug-in. The verdicts rest on flags moved
 * by beginCreate(), attach(), setActive() and detach(), so these must follow the plug-in's real
 * life. The host's mutex guards the lists and is not held while plug-in code runs.
 */
#include "StrictHost.h"

#include "AudioThread.h"

#include <clap/ext/thread-check.h>

#include <algorithm>
#include <cstring>

#if ! defined(_WIN32)
#include <poll.h>
#endif

namespace
{
const char* severityName (clap_log_severity severity)
{
    switch (severity)
    {
        case CLAP_LOG_DEBUG:
            return "debug";
        case CLAP_LOG_INFO:
            return "info";
        case CLAP_LOG_WARNING:
            return "warning";
        case CLAP_LOG_ERROR:
            return "error";
        case CLAP_LOG_FATAL:
            return "fatal";
        case CLAP_LOG_HOST_MISBEHAVING:
            return "host misbehaving";
        case CLAP_LOG_PLUGIN_MISBEHAVING:
            return "plug-in misbehaving";
        default:
            return "unknown severity";
    }
}
} // namespace

//==============================================================================
bool StrictHost::FdTable::add (int fd, const StrictHost* owner)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // emplace leaves an existing entry alone, so a second add of the same descriptor answers false
    // even when the owner is the same. The first registration stands until remove().
    return owners.emplace (fd, owner).second;
}

bool StrictHost::FdTable::remove (int fd, const StrictHost* owner)
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto found = owners.find (fd);
    // An entry held by another host is left in place: one instance cannot free a descriptor that a
    // second one registered in the shared table.
    if (found == owners.end() || found->second != owner)
        return false;
    owners.erase (found);
    return true;
}

bool StrictHost::FdTable::owns (int fd, const StrictHost* owner) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto found = owners.find (fd);
    return found != owners.end() && found->second == owner;
}

//==============================================================================
StrictHost::StrictHost()
    : StrictHost (Options())
{
}

// The constructing thread becomes the main thread for good, so build the host on the thread that
// will run the main loop. host_data points at this object, which is why its address must stay the
// same as long as the plug-in holds the struct.
StrictHost::StrictHost (const Options& optionsIn)
    : options (optionsIn), mainThread (std::this_thread::get_id())
{
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "Marlune strict host";
    host.vendor = "Calvenro";
    host.url = "";
    host.version = "1.0.0";
    host.get_extension = getExtension;
    host.request_restart = [] (const clap_host* h)
    { from (h).callable ("request_restart"); };
    host.request_process = [] (const clap_host* h)
    { from (h).callable ("request_process"); };
    host.request_callback = [] (const clap_host* h)
    {
        // Only a permitted request sets the flag. Several requests before the next main loop turn
        // collapse into one on_main_thread call.
        if (from (h).callable ("request_callback"))
            from (h).callbackRequested = true;
    };
}

StrictHost::~StrictHost()
{
    // A shared table outlives this host, so descriptors the plug-in never unregistered are given
    // back here; otherwise the same number would stay refused to later instances. The host's own
    // table dies with it and needs nothing.
    if (options.sharedFds != nullptr)
        for (const auto& [fd, flags] : fds)
            options.sharedFds->remove (fd, this);
}

// Valid only for the struct that get() returns, since host_data is cast back without a check.
StrictHost& StrictHost::from (const clap_host* h) noexcept
{
    return *static_cast<StrictHost*> (h->host_data);
}

// Ends the creation phase: from here callable() lets calls through and runMainThreadWork() may
// call the plug-in. It does not reset destroyed, so a host serves one plug-in life and cannot be
// attached again after detach().
void StrictHost::attach (const clap_plugin* created) noexcept
{
    plugin = created;
    creating = false;
    attached = true;
}

// Feeds the checks of params.rescan with RESCAN_ALL and of audio_ports.rescan, both refused while
// active. The host does not activate anything itself.
void StrictHost::setActive (bool isActive) noexcept
{
    active = isActive;
}

// Call it once the plug-in has had its chance to unregister: what is still listed now becomes a
// violation, and any later checked call counts as made after destruction. The lists are not
// cleared, so getTimerCount() and getFdCount() still show what was left.
void StrictHost::detach()
{
    attached = false;
    destroyed = true;

    // What the plug-in left registered the host would go on calling into a plug-in that is gone.
    const std::lock_guard<std::mutex> lock (mutex);
    if (! timers.empty() || ! fds.empty())
        violations.push_back ("the plug-in was destroyed with " + std::to_string (timers.size()) + " timers and " + std::to_string (fds.size())
                              + " descriptors still registered");
}

// Locks the mutex to note a violation, so it must not be called with the mutex held: std::mutex is
// not recursive. Code that already holds the lock pushes to violations directly. The three parts
// form one sentence, for example "the plug-in called log without a message".
bool StrictHost::check (const char* call, bool allowed, const char* rule)
{
    if (! allowed)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        violations.push_back (std::string ("the plug-in called ") + call + " " + rule);
    }
    return allowed;
}

bool StrictHost::callable (const char* call)
{
    // The && stops at the first broken rule, so one call leaves at most one violation here, and
    // callers that chain further checks behind it keep to that as well.
    return check (call, ! creating, "while being created (create_plugin)")
           && check (call, ! destroyed, "after it was destroyed");
}

bool StrictHost::onMainThread (const char* call)
{
    return callable (call) && check (call, isMainThread(), "off the main thread");
}

void StrictHost::log (clap_log_severity severity, const char* message)
{
    // A refused message is not kept in the log; only the violation remains. The null check has to
    // come before the std::string is built from the pointer.
    if (! callable ("log") || ! check ("log", message != nullptr, "without a message"))
        return;
    const std::lock_guard<std::mutex> lock (mutex);
    logLines.push_back ({ severity, message });
}

//==============================================================================
const void* StrictHost::getExtension (const clap_host* h, const char* id)
{
    auto& self = from (h);
    if (! self.callable ("get_extension") || ! self.check ("get_extension", id != nullptr, "without an id"))
        return nullptr;

    // The extension structs are static and shared by all hosts in the process, so their lambdas
    // hold no state and look up the host anew on each call. Anything that differs between hosts
    // must be read through from() or, as with the options, in the table below.
    static const clap_host_log log { [] (const clap_host* hst, clap_log_severity severity, const char* message)
                                     { from (hst).log (severity, message); } };

    // These two answer without any check, so the plug-in may ask for its thread at any time, even
    // during creation.
    static const clap_host_thread_check threadCheck {
        [] (const clap_host* hst)
        { return from (hst).isMainThread(); },
        [] (const clap_host*)
        { return AudioThread::isCurrent(); }
    };

    static const clap_host_params params {
        [] (const clap_host* hst, clap_param_rescan_flags flags)
        {
            auto& s = from (hst);
            // Only a rescan that passes both checks is counted. With RESCAN_ALL set while active
            // is true, a violation is noted and the count stays.
            if (s.onMainThread ("params.rescan")
                && s.check ("params.rescan", (flags & CLAP_PARAM_RESCAN_ALL) == 0 || ! s.active, "with RESCAN_ALL while active"))
                ++s.rescans;
        },
        [] (const clap_host* hst, clap_id, clap_param_clear_flags)
        { from (hst).onMainThread ("params.clear"); },
        [] (const clap_host* hst)
        {
            auto& s = from (hst);
            // Allowed from any thread except the audio thread, unlike rescan and clear, which
            // demand the main thread.
            if (s.callable ("params.request_flush") && s.check ("params.request_flush", ! AudioThread::isCurrent(), "on the audio thread"))
                ++s.flushRequests;
        }
    };

    static const clap_host_state state { [] (const clap_host* hst)
                                         { from (hst).onMainThread ("state.mark_dirty"); } };

    static const clap_host_gui gui {
        [] (const clap_host* hst)
        { from (hst).callable ("gui.resize_hints_changed"); },
        [] (const clap_host* hst, uint32_t width, uint32_t height)
        { return from (hst).requestResize (width, height); },
        [] (const clap_host* hst)
        { return from (hst).callable ("gui.request_show"); },
        [] (const clap_host* hst)
        { return from (hst).callable ("gui.request_hide"); },
        [] (const clap_host* hst, bool)
        { from (hst).callable ("gui.closed"); }
    };

    static const clap_host_timer_support timers {
        [] (const clap_host* hst, uint32_t period, clap_id* timer)
        { return from (hst).registerTimer (period, timer); },
        [] (const clap_host* hst, clap_id timer)
        { return from (hst).unregisterTimer (timer); }
    };

#if ! defined(_WIN32)
    static const clap_host_posix_fd_support fdSupport {
        [] (const clap_host* hst, int fd, clap_posix_fd_flags_t flags)
        { return from (hst).registerFd (fd, flags); },
        [] (const clap_host* hst, int fd, clap_posix_fd_flags_t flags)
        { return from (hst).modifyFd (fd, flags); },
        [] (const clap_host* hst, int fd)
        { return from (hst).unregisterFd (fd); }
    };
#endif

    static const clap_host_audio_ports ports {
        [] (const clap_host* hst, uint32_t)
        { return from (hst).onMainThread ("audio_ports.is_rescan_flag_supported"); },
        [] (const clap_host* hst, uint32_t)
        {
            auto& s = from (hst);
            if (s.onMainThread ("audio_ports.rescan"))
                s.check ("audio_ports.rescan", ! s.active, "while active");
        }
    };

    static const clap_host_latency latency { [] (const clap_host* hst)
                                             { from (hst).onMainThread ("latency.changed"); } };

    static const clap_host_tail tail { [] (const clap_host* hst)
                                       {
                                           auto& s = from (hst);
                                           if (s.callable ("tail.changed"))
                                               s.check ("tail.changed", AudioThread::isCurrent(), "off the audio thread");
                                       } };

    const std::pair<const char*, const void*> extensions[] = {
        { CLAP_EXT_LOG, &log },
        { CLAP_EXT_THREAD_CHECK, &threadCheck },
        { CLAP_EXT_PARAMS, &params },
        { CLAP_EXT_STATE, &state },
        { CLAP_EXT_GUI, &gui },
        { CLAP_EXT_TIMER_SUPPORT, self.options.timerSupport ? &timers : nullptr },
#if ! defined(_WIN32)
        { CLAP_EXT_POSIX_FD_SUPPORT, self.options.fdSupport ? &fdSupport : nullptr },
#endif
        { CLAP_EXT_AUDIO_PORTS, &ports },
        { CLAP_EXT_LATENCY, &latency },
        { CLAP_EXT_TAIL, &tail },
    };
    for (const auto& [name, extension] : extensions)
        if (std::strcmp (name, id) == 0)
            return extension;
    return nullptr;
}

//==============================================================================
bool StrictHost::registerTimer (uint32_t period, clap_id* timer)
{
    // Both checks come before the lock because check() takes the same mutex.
    if (! onMainThread ("timer_support.register_timer") || ! check ("timer_support.register_timer", timer != nullptr, "without a place for the id"))
        return false;
    const std::lock_guard<std::mutex> lock (mutex);
    *timer = nextTimer++;
    // A period of 0 is raised to 1 ms, so that due always moves forward. The first tick comes one
    // full period after registration, not at once.
    const auto interval = std::chrono::milliseconds (std::max<uint32_t> (period, 1));
    timers.push_back ({ *timer, interval, std::chrono::steady_clock::now() + interval });
    return true;
}

bool StrictHost::unregisterTimer (clap_id timer)
{
    if (! onMainThread ("timer_support.unregister_timer"))
        return false;
    const std::lock_guard<std::mutex> lock (mutex);
    const auto found = std::find_if (timers.begin(), timers.end(), [timer] (const Timer& t)
                                     { return t.id == timer; });
    if (found == timers.end())
    {
        violations.push_back ("the plug-in unregistered timer " + std::to_string (timer) + ", which it had not registered");
        return false;
    }
    timers.erase (found);
    return true;
}

bool StrictHost::registerFd (int fd, clap_posix_fd_flags_t flags)
{
    if (! onMainThread ("posix_fd_support.register_fd"))
        return false;
    // The choice of table must be the same here and in unregisterFd(), or a descriptor would be
    // claimed in one table and released in the other.
    auto& table = options.sharedFds != nullptr ? *options.sharedFds : ownFds;
    // The table is claimed before fds is written, so fds lists only descriptors this host owns. If
    // one instance holds descriptor 7 in a shared table, a second one asking for 7 gets false, its
    // fds stay unchanged and no violation is noted.
    if (! table.add (fd, this))
        return false;
    const std::lock_guard<std::mutex> lock (mutex);
    fds[fd] = flags;
    return true;
}

bool StrictHost::modifyFd (int fd, clap_posix_fd_flags_t flags)
{
    if (! onMainThread ("posix_fd_support.modify_fd"))
        return false;
    const std::lock_guard<std::mutex> lock (mutex);
    const auto found = fds.find (fd);
    if (found == fds.end())
    {
        violations.push_back ("the plug-in modified descriptor " + std::to_string (fd) + ", which it had not registered");
        return false;
    }
    found->second = flags;
    return true;
}

bool StrictHost::unregisterFd (int fd)
{
    if (! onMainThread ("posix_fd_support.unregister_fd"))
        return false;
    auto& table = options.sharedFds != nullptr ? *options.sharedFds : ownFds;
    const std::lock_guard<std::mutex> lock (mutex);
    // The erase comes first and short-circuits: a descriptor this host does not list never reaches
    // the table. The table's mutex is taken here while the host's is held; registerFd() takes them
    // one after the other, so no path locks them in the opposite order.
    if (fds.erase (fd) == 0 || ! table.remove (fd, this))
    {
        violations.push_back ("the plug-in unregistered descriptor " + std::to_string (fd) + ", which it had not registered");
        return false;
    }
    return true;
}

bool StrictHost::requestResize (uint32_t width, uint32_t height)
{
    if (! callable ("gui.request_resize"))
        return false;
    {
        // The request is recorded before the answer is chosen, so getResizeRequests() shows
        // refused sizes too. The inner scope releases the lock before onResizeAccepted runs, which
        // may then call the getters of this host without a deadlock.
        const std::lock_guard<std::mutex> lock (mutex);
        resizeRequests.emplace_back (width, height);
    }
    if (! options.acceptResize)
        return false;
    // The callback runs only for requests made on the main thread; from another thread the answer
    // is still true, but nothing is resized here.
    if (onResizeAccepted && isMainThread())
        onResizeAccepted (width, height);
    return true;
}

//==============================================================================
void StrictHost::runMainThreadWork()
{
    if (! attached || plugin == nullptr)
        return;

    // What is due is collected first: the plug-in may register and unregister from inside.
    std::vector<clap_id> dueTimers;
    std::vector<std::pair<int, clap_posix_fd_flags_t>> watched;
    {
        // The lock covers just the copying. Held during on_timer or on_fd it would deadlock as
        // soon as the plug-in registered or unregistered something from inside.
        const std::lock_guard<std::mutex> lock (mutex);
        const auto now = std::chrono::steady_clock::now();
        for (auto& timer : timers)
            if (now >= timer.due)
            {
                dueTimers.push_back (timer.id);
                // Counted from now rather than from the old due time, so missed ticks do not pile
                // up: a 10 ms timer first looked at 35 ms after registration fires once and is
                // next due at 45 ms.
                timer.due = now + timer.period;
            }
        watched.assign (fds.begin(), fds.end());
    }

    if (! dueTimers.empty())
        if (const auto* timerSupport = static_cast<const clap_plugin_timer_support*> (plugin->get_extension (plugin, CLAP_EXT_TIMER_SUPPORT)))
            for (const auto timer : dueTimers)
                timerSupport->on_timer (plugin, timer);

#if ! defined(_WIN32)
    if (! watched.empty())
        if (const auto* fdSupport = static_cast<const clap_plugin_posix_fd_support*> (plugin->get_extension (plugin, CLAP_EXT_POSIX_FD_SUPPORT)))
            for (const auto& [fd, flags] : watched)
            {
                pollfd ready { fd, 0, 0 };
                ready.events = (short) (((flags & CLAP_POSIX_FD_READ) != 0 ? POLLIN : 0) | ((flags & CLAP_POSIX_FD_WRITE) != 0 ? POLLOUT : 0));
                // A timeout of 0 makes poll() return at once, so an idle descriptor never holds up
                // the main loop.
                if (poll (&ready, 1, 0) > 0 && ready.revents != 0)
                {
                    clap_posix_fd_flags_t happened = 0;
                    if ((ready.revents & POLLIN) != 0)
                        happened |= CLAP_POSIX_FD_READ;
                    if ((ready.revents & POLLOUT) != 0)
                        happened |= CLAP_POSIX_FD_WRITE;
                    // poll() reports these conditions even though they were not asked for in
                    // events, so a descriptor registered for reading alone can still bring an
                    // error.
                    if ((ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
                        happened |= CLAP_POSIX_FD_ERROR;
                    fdSupport->on_fd (plugin, fd, happened);
                }
            }
#endif

    // The flag is cleared before the call, so a request made from inside on_main_thread survives
    // and is served on the next turn instead of being lost.
    if (callbackRequested.exchange (false))
        plugin->on_main_thread (plugin);
}

//==============================================================================
std::vector<std::pair<uint32_t, uint32_t>> StrictHost::getResizeRequests() const
{
    // The getters of lists return copies made under the lock, so a test can walk the result while
    // the plug-in goes on adding entries.
    const std::lock_guard<std::mutex> lock (mutex);
    return resizeRequests;
}

size_t StrictHost::getTimerCount() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return timers.size();
}

size_t StrictHost::getFdCount() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return fds.size();
}

std::vector<StrictHost::LogLine> StrictHost::getLog() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return logLines;
}

std::vector<std::string> StrictHost::getViolations() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return violations;
}

std::vector<std::string> StrictHost::getComplaints (const std::set<clap_log_severity>& allowed) const
{
    // Starts with all violations; allowed never filters those, only logged lines. With allowed = {
    // CLAP_LOG_ERROR } a logged error is passed over, while a fatal line or a forbidden call is
    // still reported. Warnings, info and debug lines are not complaints at all.
    auto complaints = getViolations();
    for (const auto& line : getLog())
    {
        const auto serious = line.severity == CLAP_LOG_ERROR || line.severity == CLAP_LOG_FATAL
                             || line.severity == CLAP_LOG_HOST_MISBEHAVING || line.severity == CLAP_LOG_PLUGIN_MISBEHAVING;
        if (serious && allowed.count (line.severity) == 0)
            complaints.push_back (std::string ("the plug-in logged (") + severityName (line.severity) + "): " + line.message);
    }
    return complaints;
}
