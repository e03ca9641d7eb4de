#pragma once

#include "JuceCompat.h"

#include <juce_events/juce_events.h>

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

        if (! JuceCompat::dispatchNextMessage())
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
