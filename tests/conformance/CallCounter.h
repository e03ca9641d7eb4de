#pragma once

#include <juce_core/juce_core.h>

/** Counts the heap allocations, frees and mutex locks the calling thread makes while it
    watches. The counts come from the C library's entry points, replaced in this program, so
    they include what a loaded plug-in module calls (operator new reaches malloc too).
    Only plain glibc builds can count: sanitizers replace these functions themselves.
*/
class CallCounter
{
public:
    struct Counts
    {
        int allocations = 0, frees = 0, locks = 0;
    };

    /** False where the calls cannot be seen (sanitizers, Windows); then the counts stay zero. */
    static bool isAvailable() noexcept;

    /** Counts this thread's calls until stop(). */
    void start() noexcept;
    Counts stop() noexcept;

    /** Whether the counter sees calls at all (a check on the counter itself). */
    static Counts countKnownCalls();

    JUCE_LEAK_DETECTOR (CallCounter)
};
