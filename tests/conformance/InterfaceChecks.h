#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

// What the format-interface levels (CLAP, VST3) share: how a render is cut into blocks, and
// how two saved states are told apart.
namespace InterfaceChecks
{
struct Span
{
    int start, length;
};

/** The blocks a signal of numSamples frames is processed in, the sizes taken in turn. */
inline std::vector<Span> splitIntoBlocks (int numSamples, const std::vector<int>& blockSizes)
{
    std::vector<Span> spans;
    for (int start = 0; start < numSamples && ! blockSizes.empty();)
    {
        const auto length = std::min (blockSizes[spans.size() % blockSizes.size()], numSamples - start);
        spans.push_back ({ start, length });
        start += length;
    }
    return spans;
}

/** Two states the plug-in saved (none where the save failed, which unsaved names). */
inline ::testing::AssertionResult sameState (const std::optional<std::vector<uint8_t>>& a, const std::optional<std::vector<uint8_t>>& b, const char* unsaved)
{
    if (! a.has_value() || ! b.has_value())
        return ::testing::AssertionFailure() << unsaved;
    if (*a == *b)
        return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < a->size() && at < b->size() && (*a)[at] == (*b)[at])
        ++at;
    return ::testing::AssertionFailure() << "states of " << a->size() << " and " << b->size() << " bytes differ from byte " << at << " on";
}
} // namespace InterfaceChecks
