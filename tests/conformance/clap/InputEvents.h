#pragma once

#include "ClapApi.h"

#include <vector>

/** The events a host hands the plug-in for one process or flush call, kept sorted by time. */
class InputEvents
{
public:
    InputEvents();

    /** A parameter value for the whole plug-in (note id, port, channel and key -1) unless set. */
    struct ValueTarget
    {
        int32_t noteId = -1;
        int16_t port = -1, channel = -1, key = -1;
        void* cookie = nullptr;
        uint16_t space = CLAP_CORE_EVENT_SPACE_ID;
    };

    InputEvents& value (uint32_t time, clap_id id, double value);
    InputEvents& value (uint32_t time, clap_id id, double value, const ValueTarget&);
    InputEvents& gesture (uint32_t time, clap_id id, bool begin);
    InputEvents& note (uint32_t time, bool on, int16_t key);
    InputEvents& midi (uint32_t time, uint8_t status, uint8_t data1, uint8_t data2);
    InputEvents& transport (uint32_t time, const clap_event_transport&);

    void clear();
    bool isEmpty() const noexcept { return order.empty(); }
    const clap_input_events* list() const noexcept { return &events; }

private:
    union Event
    {
        clap_event_header header;
        clap_event_param_value value;
        clap_event_param_gesture gesture;
        clap_event_note note;
        clap_event_midi midi;
        clap_event_transport transport;
    };

    Event& add (uint32_t time, uint16_t space, uint16_t type, uint32_t size);

    std::vector<Event> stored;
    std::vector<size_t> order; // indices into stored, by time, in the order added at one time
    clap_input_events events;
};
