#pragma once

#include "ClapApi.h"

#include <atomic>
#include <string>
#include <vector>

/** What the plug-in hands the host in process and flush calls: parameter values and gestures
    in the order pushed. Pushes are taken only while the host has the list open for a call, and
    only as the headers describe them; anything else is noted as a problem.
*/
class OutputEvents
{
public:
    struct Event
    {
        uint16_t type;
        clap_id id;
        double value; // values only

        bool operator== (const Event& other) const noexcept { return type == other.type && id == other.id && value == other.value; }
    };

    OutputEvents();

    /** The list for one call with this many frames (0 for flush); pushes are taken until close(). */
    const clap_output_events* open (uint32_t frames) noexcept;
    void close() noexcept;

    /** The events of one parameter, and those of all. */
    std::vector<Event> of (clap_id) const;
    const std::vector<Event>& all() const noexcept { return events; }
    void clear() noexcept { events.clear(); }

    /** Pushes outside a call, out of time order, past the block or of the wrong size. */
    std::vector<std::string> getProblems() const { return problems; }

private:
    bool push (const clap_event_header&);

    clap_output_events list;
    std::vector<Event> events;
    std::vector<std::string> problems;
    std::atomic<bool> isOpen { false };
    uint32_t frames = 0, lastTime = 0;
};

/** Readable in test messages. */
std::ostream& operator<< (std::ostream&, const OutputEvents::Event&);
