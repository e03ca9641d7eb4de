#pragma once

#include <juce_core/juce_core.h>

/** Counts the heap allocations, frees and mutex locks the calling thread makes while it
    watches. The counts come from the C library's entry points and operator new and delete,
    replaced in this program and exported, so they see what a loaded plug-in module calls.
    Calls made by this program's own code, the host's side of a callback, are left out unless
    asked for. Only plain glibc builds can count: sanitizers replace these functions themselves.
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

    /** Counts this thread's calls until stop(); this program's own calls too if asked. */
    void start (bool includeThisProgram = false) noexcept;
    Counts stop() noexcept;

    /** Two allocations, two frees and a lock made by this program (a check on the counter). */
    static Counts countKnownCalls (bool includeThisProgram);

    JUCE_LEAK_DETECTOR (CallCounter)
};
