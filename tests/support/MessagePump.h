#pragma once

#include <juce_events/juce_events.h>

// runDispatchLoopUntil() needs JUCE_MODAL_LOOPS_PERMITTED, which the plug-in leaves off; tests and
// tools deliver messages with the call it makes, defined by the framework but not declared.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

#include <functional>

namespace MessagePump
{
/** Runs the message loop until done() holds or the time is up; returns done(). */
inline bool until (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        if (! juce::dispatchNextMessageOnSystemQueue (true))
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
