#include <gtest/gtest.h>

#include "processor/MarluneAudioProcessor.h"

#include <cstdio>
#include <random>
#include <set>
#include <utility>

// Every single-bit flip and random byte changes of one valid saved block, each with the verdict and values
// written down once in the fixture. Every build must give exactly these, whatever framework
// version it uses: a project opens the same way in all of them.
//
// MARLUNE_STATE_MUTATIONS_OUT=<file> also writes the results seen to that file, in the
// fixture's format (how the fixture was made, and how two builds are compared).

namespace
{
const char* const ids[] = { "intensity", "apertura", "bypass" };
const float savedValues[] = { 7.25f, 3.5f, 1.0f };
const float previousValues[] = { 2.0f, 4.0f, 0.0f };

constexpr std::uint32_t seed = 20261214;
constexpr int byteChanges = 2600;

void setValues (MarluneAudioProcessor& processor, const float (&values)[3])
{
    for (int i = 0; i < 3; ++i)
    {
        auto* parameter = processor.parameters.getParameter (ids[i]);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (values[i]));
    }
}

juce::MemoryBlock save (MarluneAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// FNV-1a: tells whether the block written back after loading is the same in every build.
juce::uint32 hashOf (const juce::MemoryBlock& block)
{
    juce::uint32 hash = 2166136261u;
    for (size_t i = 0; i < block.getSize(); ++i)
        hash = (hash ^ (juce::uint8) block[i]) * 16777619u;
    return hash;
}

struct Mutation
{
    const char* kind;
    int offset;
    juce::uint8 newByte;
};

// Every single-bit flip, then byte changes drawn from the seed, no block twice. The generator's
// raw output is fixed by the standard; the distributions are not, hence the modulo.
std::vector<Mutation> makeMutations (const juce::MemoryBlock& block)
{
    const auto size = (int) block.getSize();
    std::vector<Mutation> mutations;

    for (int offset = 0; offset < size; ++offset)
        for (int bit = 0; bit < 8; ++bit)
            mutations.push_back ({ "flip", offset, (juce::uint8) ((juce::uint8) block[offset] ^ (1 << bit)) });

    std::mt19937 random (seed);
    std::set<std::pair<int, int>> drawn;

    while ((int) drawn.size() < byteChanges)
    {
        const auto offset = (int) (random() % (std::uint32_t) size);
        const auto newByte = (juce::uint8) (((juce::uint8) block[offset] + 1 + random() % 255) & 0xff);

        // A change of one bit is a flip, already in the table.
        if (juce::isPowerOfTwo ((int) (newByte ^ (juce::uint8) block[offset])) || ! drawn.insert ({ offset, newByte }).second)
            continue;

        mutations.push_back ({ "byte", offset, newByte });
    }

    return mutations;
}

/** One line of the fixture: what was changed, then what loading it did. */
juce::String describe (const Mutation& mutation, const juce::MemoryBlock& base)
{
    MarluneAudioProcessor processor;
    setValues (processor, previousValues);
    const auto stateBefore = processor.parameters.state;

    auto block = base;
    block[mutation.offset] = (char) mutation.newByte;
    processor.setStateInformation (block.getData(), (int) block.getSize());

    // replaceState puts a new tree in place; a refused block leaves the old one.
    const auto accepted = ! (processor.parameters.state == stateBefore);

    auto line = juce::String::formatted ("%s %d %02x ", mutation.kind, mutation.offset, (int) mutation.newByte)
                + (accepted ? "accepted" : "refused");

    for (auto id : ids)
        line << " " << juce::String::formatted ("%.9g", (double) processor.parameters.getRawParameterValue (id)->load());

    if (accepted)
        line << " " << juce::String::toHexString ((int) hashOf (save (processor))).paddedLeft ('0', 8);

    return line;
}
} // namespace

TEST (SavedState, MutatedBlocksGetTheRecordedVerdicts)
{
    MarluneAudioProcessor source;
    setValues (source, savedValues);
    const auto base = save (source);

    // The first line is the block every mutation starts from.
    juce::StringArray seen { "base " + juce::String::toHexString (base.getData(), (int) base.getSize(), 0) };
    int accepted = 0;

    for (const auto& mutation : makeMutations (base))
    {
        seen.add (describe (mutation, base));
        accepted += seen.strings.getLast().contains (" accepted ") ? 1 : 0;
    }

    std::printf ("[ measured ] %d mutated blocks, %d accepted\n", seen.size() - 1, accepted);

    if (const auto out = juce::SystemStats::getEnvironmentVariable ("MARLUNE_STATE_MUTATIONS_OUT", {}); out.isNotEmpty())
        EXPECT_TRUE (juce::File (out).replaceWithText (seen.joinIntoString ("\n") + "\n"));

    const juce::File fixture (MARLUNE_STATE_MUTATIONS);
    juce::StringArray expected;
    expected.addLines (fixture.loadFileAsString());
    expected.removeEmptyStrings();
    ASSERT_FALSE (expected.isEmpty()) << "missing fixture " << fixture.getFullPathName();
    ASSERT_EQ (expected[0], seen[0]) << "this build saves a different block from the one the fixture was made with";
    ASSERT_EQ (expected.size(), seen.size()) << "the fixture holds a different number of blocks";

    int mismatches = 0;

    for (int i = 1; i < seen.size(); ++i)
        if (seen[i] != expected[i] && ++mismatches <= 20)
            ADD_FAILURE() << "block " << i - 1 << ": expected \"" << expected[i] << "\", got \"" << seen[i] << "\"";

    EXPECT_EQ (mismatches, 0) << "of " << seen.size() - 1 << " mutated blocks";
}
