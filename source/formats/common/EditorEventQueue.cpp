/*
 * Queues editor events in a fixed ring and, once that is full, marks per parameter what was left
 * out so that takeAll can make up for it.
 */
#include "EditorEventQueue.h"

EditorEventQueue::EditorEventQueue (int numParametersIn)
    : numParameters (numParametersIn)
    , lost (std::make_unique<Lost[]> ((size_t) juce::jmax (0, numParametersIn)))
{
}

void EditorEventQueue::push (Type type, int index, float value)
{
    if (! juce::isPositiveAndBelow (index, numParameters))
        return;

    // The fifo takes one writer at a time and beginLost is a plain bool, so adding threads take
    // turns here.
    const juce::SpinLock::ScopedLockType lock (adding);
    auto& entry = lost[(size_t) index];

    if (type == Type::gestureBegin)
        entry.beginLost = false;
    else if (type == Type::gestureEnd && entry.beginLost)
        return;

    if (fifo.getFreeSpace() > 0)
    {
        const auto scope = fifo.write (1);
        // The slot is filled before scope ends and publishes it to the reader; one slot stays
        // empty, so 512 slots hold 511 events.
        events[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = { type, index, value };
        return;
    }

    switch (type)
    {
        case Type::gestureBegin:
            entry.beginLost = true;
            break;
        case Type::value:
            entry.valueLost = true;
            break;
        case Type::gestureEnd:
            entry.endLost = true;
            break;
    }
}
