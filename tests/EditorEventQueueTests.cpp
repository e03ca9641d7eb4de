// What the editor does to the parameters, as the host hears of it: in order, gestures paired.
#include <gtest/gtest.h>

#include "EditorEventQueue.h"

#include <vector>

namespace
{
using Type = EditorEventQueue::Type;

std::vector<EditorEventQueue::Event> takeAll (EditorEventQueue& queue, float latest = 0.5f)
{
    std::vector<EditorEventQueue::Event> taken;
    taken.reserve (2048);
    EXPECT_TRUE (queue.takeAll ([&] (const EditorEventQueue::Event& event)
                                { taken.push_back (event); },
                                [&] (int) noexcept
                                { return latest; }));
    return taken;
}

std::string describe (const std::vector<EditorEventQueue::Event>& events)
{
    std::string text;
    for (const auto& event : events)
        text += (event.type == Type::gestureBegin ? "b" : event.type == Type::value ? "v"
                                                                                    : "e")
                + std::to_string (event.index) + " ";
    return text;
}
} // namespace

TEST (EditorEventQueue, KeepsTheOrderOfGesturesAndValues)
{
    EditorEventQueue queue (3);
    // Two gestures of one parameter and one of another, interleaved, between two takes.
    queue.push (Type::gestureBegin, 0, 0.0f);
    queue.push (Type::value, 0, 0.25f);
    queue.push (Type::gestureEnd, 0, 0.0f);
    queue.push (Type::gestureBegin, 0, 0.0f);
    queue.push (Type::gestureBegin, 2, 0.0f);
    queue.push (Type::value, 0, 0.75f);
    queue.push (Type::value, 2, 1.0f);
    queue.push (Type::gestureEnd, 2, 0.0f);
    queue.push (Type::gestureEnd, 0, 0.0f);
    queue.push (Type::value, 7, 1.0f); // no such parameter

    const auto taken = takeAll (queue);
    EXPECT_EQ (describe (taken), "b0 v0 e0 b0 b2 v0 v2 e2 e0 ");
    ASSERT_EQ (taken.size(), 9u);
    EXPECT_EQ (taken[1].value, 0.25f);
    EXPECT_EQ (taken[5].value, 0.75f);
    EXPECT_TRUE (takeAll (queue).empty());
}

TEST (EditorEventQueue, AHostThatTakesNothingLosesValuesButNoPairing)
{
    EditorEventQueue queue (2);
    // Gestures until the queue is full and beyond: every begin taken has its end, and the last
    // value comes through.
    for (int gesture = 0; gesture < 400; ++gesture)
    {
        queue.push (Type::gestureBegin, gesture % 2, 0.0f);
        queue.push (Type::value, gesture % 2, (float) gesture / 400.0f);
        queue.push (Type::gestureEnd, gesture % 2, 0.0f);
    }

    const auto taken = takeAll (queue, 0.9f);
    int open[2] = { 0, 0 };
    for (const auto& event : taken)
    {
        if (event.type == Type::gestureBegin)
            EXPECT_EQ (open[event.index]++, 0) << "a begin inside a gesture: " << describe (taken);
        else if (event.type == Type::gestureEnd)
            EXPECT_EQ (open[event.index]--, 1) << "an end without a begin: " << describe (taken);
    }
    EXPECT_EQ (open[0], 0);
    EXPECT_EQ (open[1], 0);
    ASSERT_FALSE (taken.empty());
    EXPECT_GT (taken.size(), 500u);

    // The values that found the queue full arrive as the parameters' latest.
    std::vector<float> lastValue (2, -1.0f);
    for (const auto& event : taken)
        if (event.type == Type::value)
            lastValue[(size_t) event.index] = event.value;
    EXPECT_EQ (lastValue[0], 0.9f);
    EXPECT_EQ (lastValue[1], 0.9f);

    // And the queue works as before once taken.
    queue.push (Type::value, 1, 0.125f);
    EXPECT_EQ (describe (takeAll (queue)), "v1 ");
}

TEST (EditorEventQueue, OneTakerAtATime)
{
    EditorEventQueue queue (1);
    queue.push (Type::value, 0, 0.5f);
    int outer = 0, inner = 0;
    EXPECT_TRUE (queue.takeAll ([&] (const EditorEventQueue::Event&)
                                {
                                    ++outer;
                                    // A second taker meanwhile (a host calling flush during process) gets nothing.
                                    EXPECT_FALSE (queue.takeAll ([&] (const EditorEventQueue::Event&)
                                                                 { ++inner; },
                                                                 [] (int) noexcept
                                                                 { return 0.0f; })); },
                                [] (int) noexcept
                                { return 0.0f; }));
    EXPECT_EQ (outer, 1);
    EXPECT_EQ (inner, 0);
}
