#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// runDispatchLoopUntil() only exists with JUCE_MODAL_LOOPS_PERMITTED, which the
// plug-in leaves off; this is the call it makes to deliver one message.
#if JUCE_MAJOR_VERSION >= 8
namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
#else
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
#endif

namespace MessagePump
{
/** Delivers one pending message (timers, async calls, window events); false if there was none. */
inline bool dispatchOne()
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::detail::dispatchNextMessageOnSystemQueue (true);
#else
    return juce::dispatchNextMessageOnSystemQueue (true);
#endif
}

/** Runs the message loop until done() holds or the time is up; returns done(). */
inline bool until (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        if (! dispatchOne())
            juce::Thread::sleep (1);
    }

    return true;
}

/** Runs the message loop for the given time. */
inline void runFor (int ms)
{
    until ([]
           { return false; },
           ms);
}
} // namespace MessagePump
