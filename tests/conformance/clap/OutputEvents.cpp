/*
 * Receives a plug-in's output events through try_push and sorts them into recorded events and
 * problem texts. open() resets the time checks for one call and lets push() accept events until
 * close(). Recorded events and problems build up across calls, so a test can read them after
 * several blocks.
 */
#include "OutputEvents.h"

#include <ostream>

OutputEvents::OutputEvents()
{
    // Room for every test's events: the audio thread's pushes then never make this allocate.
    events.reserve (4096);
    list.ctx = this;
    list.try_push = [] (const clap_output_events* l, const clap_event_header* header)
    { return header != nullptr && static_cast<OutputEvents*> (l->ctx)->push (*header); };
}

const clap_output_events* OutputEvents::open (uint32_t framesIn) noexcept
{
    frames = framesIn;
    lastTime = 0;
    isOpen = true;
    return &list;
}

void OutputEvents::close() noexcept
{
    isOpen = false;
}

bool OutputEvents::push (const clap_event_header& header)
{
    if (! isOpen)
    {
        problems.push_back ("an event pushed outside a process or flush call");
        return false;
    }
    // Time faults are noted, but the event is still handled. In a block of 480 frames the last
    // valid time is 479; with 0 frames that check is skipped.
    if (header.time < lastTime)
        problems.push_back ("an event at frame " + std::to_string (header.time) + " after one at " + std::to_string (lastTime));
    if (frames > 0 && header.time >= frames)
        problems.push_back ("an event at frame " + std::to_string (header.time) + " of a block of " + std::to_string (frames));
    // Compares neighbours, not the highest time so far: 10, 5, 7 notes one problem.
    lastTime = header.time;

    // Type numbers have meaning only within their space, so foreign events are accepted but not
    // recorded.
    if (header.space_id != CLAP_CORE_EVENT_SPACE_ID)
        return true;

    if (header.type == CLAP_EVENT_PARAM_VALUE)
    {
        // The size must be checked before the cast, or fields beyond the event's end would be
        // read.
        if (header.size < sizeof (clap_event_param_value))
        {
            problems.push_back ("a value event of " + std::to_string (header.size) + " bytes");
            return false;
        }
        const auto& value = reinterpret_cast<const clap_event_param_value&> (header);
        if (value.note_id != -1 || value.port_index != -1 || value.channel != -1 || value.key != -1)
            problems.push_back ("a value event for one note, port, channel or key");
        // At full capacity the event is dropped but still reported as accepted, because growing
        // would allocate.
        if (events.size() < events.capacity())
            events.push_back ({ header.type, value.param_id, value.value });
        return true;
    }

    if (header.type == CLAP_EVENT_PARAM_GESTURE_BEGIN || header.type == CLAP_EVENT_PARAM_GESTURE_END)
    {
        if (header.size < sizeof (clap_event_param_gesture))
        {
            problems.push_back ("a gesture event of " + std::to_string (header.size) + " bytes");
            return false;
        }
        if (events.size() < events.capacity())
            events.push_back ({ header.type, reinterpret_cast<const clap_event_param_gesture&> (header).param_id, 0.0 });
        return true;
    }
    return true;
}

std::vector<OutputEvents::Event> OutputEvents::of (clap_id id) const
{
    std::vector<Event> found;
    for (const auto& event : events)
        if (event.id == id)
            found.push_back (event);
    return found;
}

std::ostream& operator<< (std::ostream& out, const OutputEvents::Event& event)
{
    switch (event.type)
    {
        case CLAP_EVENT_PARAM_GESTURE_BEGIN:
            return out << "begin";
        case CLAP_EVENT_PARAM_GESTURE_END:
            return out << "end";
        case CLAP_EVENT_PARAM_VALUE:
            return out << "value " << event.value;
        default:
            return out << "event " << event.type;
    }
}
