#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>

/** What the editor did to the parameters, in the order it happened, for the host to hear of in
    the next process or flush call: gesture begins, values, gesture ends. Any thread but the
    audio thread adds; one thread at a time takes, without locking or allocating.

    A host that takes nothing for a long time loses values, never the pairing of a gesture: a
    value that finds the queue full is sent later as the parameter's latest, a gesture whose
    begin was lost loses its end too, and an end that finds the queue full is sent later.
*/
class EditorEventQueue
{
public:
    enum class Type
    {
        gestureBegin,
        value,
        gestureEnd
    };

    struct Event
    {
        Type type;
        int index; // of the processor's parameter
        float value;
    };

    explicit EditorEventQueue (int numParameters);

    void push (Type, int index, float value);

    /** Hands each event, oldest first, to the callback; false without calling it when another
        thread is taking at the same time (hosts must not, some do). The latest value of a
        parameter whose value was lost comes from getValue. */
    template <typename Callback, typename GetValue>
    bool takeAll (Callback&& callback, GetValue&& getValue) noexcept
    {
        if (taking.exchange (true, std::memory_order_acquire))
            return false;

        const auto scope = fifo.read (fifo.getNumReady());
        for (int i = 0; i < scope.blockSize1; ++i)
            callback (events[(size_t) (scope.startIndex1 + i)]);
        for (int i = 0; i < scope.blockSize2; ++i)
            callback (events[(size_t) (scope.startIndex2 + i)]);

        for (int index = 0; index < numParameters; ++index)
        {
            if (lost[(size_t) index].valueLost.exchange (false))
                callback (Event { Type::value, index, getValue (index) });
            if (lost[(size_t) index].endLost.exchange (false))
                callback (Event { Type::gestureEnd, index, 0.0f });
        }

        taking.store (false, std::memory_order_release);
        return true;
    }

private:
    struct Lost
    {
        std::atomic<bool> valueLost { false }, endLost { false };
        bool beginLost = false; // adding side only
    };

    static constexpr int capacity = 512;

    const int numParameters;
    juce::AbstractFifo fifo { capacity };
    std::array<Event, (size_t) capacity> events {};
    std::unique_ptr<Lost[]> lost;
    juce::SpinLock adding;
    std::atomic<bool> taking { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorEventQueue)
};
