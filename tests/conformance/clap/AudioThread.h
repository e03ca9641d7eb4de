#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

/** The host's audio thread: runs what it is given there and waits for it to finish, so that
    the plug-in's audio-thread calls come from a thread of their own, as in a host.
*/
class AudioThread
{
public:
    AudioThread();
    ~AudioThread();

    /** Runs the function on the audio thread; returns when it has run. */
    void run (const std::function<void()>&);

    /** Whether the calling thread is an audio thread of this program. */
    static bool isCurrent() noexcept;

    AudioThread (const AudioThread&) = delete;
    AudioThread& operator= (const AudioThread&) = delete;

private:
    void loop();

    std::mutex mutex;
    std::condition_variable changed;
    const std::function<void()>* pending = nullptr;
    bool quit = false;
    std::thread thread;
};
