/*
 * Runs callers' work on one long-lived thread, handing it over through a pointer, null when idle,
 * that a mutex and one condition variable guard in both directions.
 */
#include "AudioThread.h"

namespace
{
thread_local bool onAudioThread = false;
} // namespace

AudioThread::AudioThread()
    : thread ([this]
              { loop(); })
{
}

AudioThread::~AudioThread()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        quit = true;
    }
    changed.notify_all();
    thread.join();
}

bool AudioThread::isCurrent() noexcept
{
    return onAudioThread;
}

// Called from inside the work it would wait forever, since only the loop, busy with that work,
// clears pending.
void AudioThread::run (const std::function<void()>& work)
{
    std::unique_lock<std::mutex> lock (mutex);
    // Storing just the address suffices because the caller stays blocked here until the work has
    // returned.
    pending = &work;
    changed.notify_all();
    changed.wait (lock, [this]
                  { return pending == nullptr; });
}

void AudioThread::loop()
{
    onAudioThread = true;
    std::unique_lock<std::mutex> lock (mutex);
    for (;;)
    {
        changed.wait (lock, [this]
                      { return quit || pending != nullptr; });
        if (quit)
            return;

        // The work runs unlocked, so that what it calls may take its time.
        const auto* work = pending;
        lock.unlock();
        (*work)();
        lock.lock();
        pending = nullptr;
        changed.notify_all();
    }
}
