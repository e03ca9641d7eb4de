#pragma once

#include "Vst3Api.h"

#include <juce_core/juce_core.h>

#include <optional>

/** The component state in the framework's VST3 layout, so that sessions saved with the
    framework's wrapper load unchanged and ours load there: the processor's own block, then a
    trailer of eight zero bytes, the host bypass as a value tree ("JUCEPrivateData" with a
    "Bypass" property), the tree's size in 64 bits and the marker "JUCEPrivateData".
*/
namespace Vst3State
{
/** Saved states are a few hundred bytes; a stream larger than this is no state of ours. */
constexpr size_t largest = 1 << 20;

/** Adds the trailer to the processor's block. */
void appendTrailer (juce::MemoryBlock& processorBlock, bool hostBypassed);

struct Parts
{
    const void* processor = nullptr;
    size_t processorSize = 0;
    /** The host bypass the trailer holds; none for a state without one (or with an empty tree),
        which leaves the switch as it is. */
    std::optional<bool> hostBypassed;
};

/** The processor's block and the trailer's host bypass; none when the trailer's sizes do not
    fit the state. A state without a trailer is the processor's block alone. */
std::optional<Parts> split (const void* data, size_t size);

/** Everything the host's stream holds from where it stands (from its start when that leaves
    nothing, for hosts that hand over the stream they just wrote); false for a stream that
    fails or holds more than largest. */
bool read (Steinberg::IBStream&, juce::MemoryBlock&);

Steinberg::tresult write (Steinberg::IBStream&, const juce::MemoryBlock&);
} // namespace Vst3State
