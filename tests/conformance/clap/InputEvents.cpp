/*
 * Builds a clap_input_events list from chained calls. Each typed method gets a zeroed, time-sorted
 * slot from add() and fills in its own member of the union. The plug-in reads through the size and
 * get callbacks, which find the object by ctx, so it must stay in place while the list is in use.
 */
#include "InputEvents.h"

#include <algorithm>
#include <cstring>

InputEvents::InputEvents()
{
    events.ctx = this;
    events.size = [] (const clap_input_events* list)
    { return (uint32_t) static_cast<const InputEvents*> (list->ctx)->order.size(); };
    events.get = [] (const clap_input_events* list, uint32_t index) -> const clap_event_header*
    {
        const auto& self = *static_cast<const InputEvents*> (list->ctx);
        return index < self.order.size() ? &self.stored[self.order[index]].header : nullptr;
    };
}

// Events stay in stored as added, and only the indices in order are sorted. upper_bound puts an
// equal time after those already there: times 10, 0, 10 give the order 1, 0, 2. The returned
// reference holds only until the next add(), which may reallocate stored.
InputEvents::Event& InputEvents::add (uint32_t time, uint16_t space, uint16_t type, uint32_t size)
{
    Event event;
    std::memset (&event, 0, sizeof (event));
    event.header = { size, time, space, type, 0 };
    stored.push_back (event);

    const auto at = std::upper_bound (order.begin(), order.end(), time, [this] (uint32_t t, size_t index)
                                      { return t < stored[index].header.time; });
    order.insert (at, stored.size() - 1);
    return stored.back();
}

InputEvents& InputEvents::value (uint32_t time, clap_id id, double newValue)
{
    return value (time, id, newValue, ValueTarget());
}

InputEvents& InputEvents::value (uint32_t time, clap_id id, double newValue, const ValueTarget& target)
{
    auto& event = add (time, target.space, CLAP_EVENT_PARAM_VALUE, sizeof (clap_event_param_value)).value;
    event.param_id = id;
    event.cookie = target.cookie;
    event.note_id = target.noteId;
    event.port_index = target.port;
    event.channel = target.channel;
    event.key = target.key;
    event.value = newValue;
    return *this;
}

InputEvents& InputEvents::gesture (uint32_t time, clap_id id, bool begin)
{
    add (time, CLAP_CORE_EVENT_SPACE_ID, begin ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END, sizeof (clap_event_param_gesture)).gesture.param_id = id;
    return *this;
}

InputEvents& InputEvents::note (uint32_t time, bool on, int16_t key)
{
    auto& event = add (time, CLAP_CORE_EVENT_SPACE_ID, on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF, sizeof (clap_event_note)).note;
    event.note_id = -1;
    event.port_index = 0;
    event.channel = 0;
    event.key = key;
    event.velocity = 0.8;
    return *this;
}

InputEvents& InputEvents::midi (uint32_t time, uint8_t status, uint8_t data1, uint8_t data2)
{
    auto& event = add (time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, sizeof (clap_event_midi)).midi;
    event.port_index = 0;
    event.data[0] = status;
    event.data[1] = data1;
    event.data[2] = data2;
    return *this;
}

InputEvents& InputEvents::transport (uint32_t time, const clap_event_transport& info)
{
    auto& event = add (time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, sizeof (clap_event_transport)).transport;
    // Copying info also overwrites the header, so the one made by add(), with the requested time,
    // is put back.
    const auto header = event.header;
    event = info;
    event.header = header;
    return *this;
}

void InputEvents::clear()
{
    // Both go together, since order holds indices into stored.
    stored.clear();
    order.clear();
}
