// Saved settings as hosts keep them in sessions: restored exactly, bit for bit in the sound,
// also while audio runs, and damaged ones refused without harm.
#include "ConformanceAudio.h"
#include "MessagePump.h"

#include <atomic>
#include <thread>

using namespace ConformanceAudio;

namespace
{
std::vector<float> valuesOf (juce::AudioPluginInstance& instance)
{
    std::vector<float> values;
    for (auto* p : instance.getParameters())
        values.push_back (p->getValue());
    return values;
}

/** Sets every parameter to a random legal value and hands them to the plug-in with a block. */
std::vector<float> randomise (juce::AudioPluginInstance& instance, juce::Random& random)
{
    for (auto* p : instance.getParameters())
    {
        // On/off switches get 0 or 1; the 1..10 scales a value on their 0.01 grid, which the
        // plug-in keeps as set (it would snap any other value, and hosts read back the snapped one).
        const auto value = p->isDiscrete() || p->isBoolean() ? (float) random.nextInt (2) : (float) random.nextInt (901) / 900.0f;
        p->setValueNotifyingHost (value);
    }
    auto audio = makeNoise (2, 64, 0);
    processRange (instance, audio, 0, 64);
    return valuesOf (instance);
}

/** The values a host reads back. The framework's LV2 host keeps its own copy of an LV2
    plug-in's parameters, which a restored state inside the plug-in does not update: there only
    the sound tells (see renderFresh). */
void expectValues (juce::AudioPluginInstance& instance, const std::vector<float>& expected)
{
    if (PluginUnderTest::get().getFormat() == PluginUnderTest::Format::lv2)
        return;
    const auto parameters = instance.getParameters();
    ASSERT_EQ ((size_t) parameters.size(), expected.size());
    for (int i = 0; i < parameters.size(); ++i)
        EXPECT_NEAR (parameters[i]->getValue(), expected[(size_t) i], 1e-6f) << parameters[i]->getName (100);
}

juce::AudioBuffer<float> renderFresh (juce::AudioPluginInstance& instance)
{
    instance.releaseResources();
    instance.prepareToPlay (48000.0, 480);
    auto audio = makeNoise (2, 48000, 51);
    processInBlocks (instance, audio, { 480 });
    return audio;
}

/** The range of a state that holds the processor's own block ("VC2!", length, text): damage
    there is what the plug-in itself must refuse. Bytes the format adds around it may hold
    settings of the format's own (the VST3 wrapper's bypass) that a cut does not damage. */
juce::Range<int> processorBlockIn (const juce::MemoryBlock& state)
{
    const auto* bytes = static_cast<const char*> (state.getData());
    for (int i = 0; i + 8 <= (int) state.getSize(); ++i)
        if (std::memcmp (bytes + i, "VC2!", 4) == 0)
        {
            const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + i + 4);
            return { i, juce::jmin ((int) state.getSize(), i + 8 + length) };
        }
    return { 0, (int) state.getSize() };
}

struct Damage
{
    juce::String name;
    juce::MemoryBlock state;
};

std::vector<Damage> damagedCopies (const juce::MemoryBlock& state)
{
    std::vector<Damage> damages;
    const auto block = processorBlockIn (state);

    // Cut inside the processor's block: an XML text without its end.
    for (const auto cut : { 0, 1, 4, 8, 9, block.getStart() + block.getLength() / 2, block.getEnd() - 2 })
        damages.push_back ({ "cut to " + juce::String (cut) + " bytes", juce::MemoryBlock (state.getData(), (size_t) juce::jmax (0, cut)) });

    // Noise of the same length.
    for (int seed = 1; seed <= 3; ++seed)
    {
        juce::Random random (seed);
        juce::MemoryBlock noise (state.getSize());
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        damages.push_back ({ "random bytes, seed " + juce::String (seed), noise });
    }

    // A flipped top bit: in the marker, and in the text, where it leaves no valid UTF-8.
    for (const auto offset : { 0, 3, 12, block.getLength() / 3, block.getLength() * 2 / 3, block.getLength() - 3 })
    {
        auto flipped = state;
        const auto position = block.getStart() + offset;
        if (position < 0 || position >= (int) flipped.getSize())
            continue;
        static_cast<char*> (flipped.getData())[position] ^= (char) 0x80;
        damages.push_back ({ "top bit flipped at byte " + juce::String (position), flipped });
    }
    return damages;
}
} // namespace

TEST (State, RestoredSettingsSoundLikeAFreshInstanceGivenThem)
{
    CONFORMANCE_REQUIRE_PLUGIN();
    juce::Random random (0x5ea7);

    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        auto instance = makePrepared();
        ASSERT_NE (instance, nullptr);
        const auto chosen = randomise (*instance, random);
        juce::MemoryBlock saved;
        instance->getStateInformation (saved);
        ASSERT_GT (saved.getSize(), 0u);

        // Back to the defaults, then the saved setting again.
        for (auto* p : instance->getParameters())
            p->setValueNotifyingHost (p->getDefaultValue());
        auto audio = makeNoise (2, 64, 0);
        processRange (*instance, audio, 0, 64);
        instance->setStateInformation (saved.getData(), (int) saved.getSize());
        processRange (*instance, audio, 0, 64);
        expectValues (*instance, chosen);

        juce::String error;
        auto fresh = PluginUnderTest::get().createInstance (error);
        ASSERT_NE (fresh, nullptr) << error;
        fresh->setStateInformation (saved.getData(), (int) saved.getSize());
        expectValues (*fresh, chosen);

        // Both restored instances sound exactly as one given the setting directly.
        auto given = makePrepared();
        ASSERT_NE (given, nullptr);
        const auto parameters = given->getParameters();
        for (int i = 0; i < parameters.size(); ++i)
            parameters[i]->setValueNotifyingHost (chosen[(size_t) i]);
        processRange (*given, audio, 0, 64);
        const auto reference = renderFresh (*given);
        EXPECT_NE (firstDifference (reference, renderFresh (*makePrepared())), -1) << "the setting sounds like the defaults";
        EXPECT_EQ (firstDifference (renderFresh (*instance), reference), -1);
        EXPECT_EQ (firstDifference (renderFresh (*fresh), reference), -1);

        // Saving again gives the same setting.
        juce::MemoryBlock again;
        fresh->getStateInformation (again);
        auto third = makePrepared();
        ASSERT_NE (third, nullptr);
        third->setStateInformation (again.getData(), (int) again.getSize());
        expectValues (*third, chosen);
    }
}

TEST (State, SetFromAnotherThreadWhileProcessing)
{
    CONFORMANCE_REQUIRE_PLUGIN();
    auto instance = makePrepared (44100.0, 256);
    ASSERT_NE (instance, nullptr);

    juce::Random random (77);
    std::vector<juce::MemoryBlock> states (2);
    std::vector<std::vector<float>> values;
    for (auto& state : states)
    {
        values.push_back (randomise (*instance, random));
        instance->getStateInformation (state);
    }

    std::atomic<bool> running { true }, clean { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
                       {
                           juce::MidiBuffer midi;
                           while (running)
                           {
                               auto buffer = makeNoise (2, 256, blocks);
                               instance->processBlock (buffer, midi);
                               if (! onlyNormalSamples (buffer))
                                   clean = false;
                               ++blocks;
                           } });

    // The CLAP loads states on its main thread only, which is this one; other formats get a thread of their own.
    auto load = [&]
    {
        for (int i = 0; i < 60; ++i)
        {
            const auto& state = states[(size_t) i % 2];
            instance->setStateInformation (state.getData(), (int) state.getSize());
            juce::Thread::sleep (2);
        }
    };
    // The VST3 host hands the state over on the message thread: this one keeps it running meanwhile.
    if (PluginUnderTest::get().getFormat() == PluginUnderTest::Format::clap)
    {
        load();
    }
    else
    {
        std::atomic<bool> loaded { false };
        std::thread loader ([&]
                            {
                                load();
                                loaded = true; });
        MessagePump::until ([&]
                            { return loaded.load(); },
                            60000);
        loader.join();
    }

    running = false;
    audio.join();
    EXPECT_GT (blocks.load(), 10);
    EXPECT_TRUE (clean.load()) << "the output held NaN, infinity or subnormals";

    // The last one loaded (states[1]) is what the plug-in holds.
    auto buffer = makeNoise (2, 256, 0);
    processRange (*instance, buffer, 0, 256);
    juce::MemoryBlock now;
    instance->getStateInformation (now);
    auto reloaded = makePrepared();
    ASSERT_NE (reloaded, nullptr);
    reloaded->setStateInformation (now.getData(), (int) now.getSize());
    expectValues (*reloaded, values[1]);
}

TEST (State, DamagedStatesChangeNothing)
{
    CONFORMANCE_REQUIRE_PLUGIN();
    const auto& plugin = PluginUnderTest::get();
    // An LV2 state is the host's Turtle around the plug-in's block, and the framework's LV2 host
    // applies whatever port values it can still parse from damaged Turtle: that is the host's
    // doing. The plug-in's own block is the processor's, checked through the VST3 and the CLAP.
    if (plugin.getFormat() == PluginUnderTest::Format::lv2)
        GTEST_SKIP() << "damaged LV2 states are the host's to read";
    auto instance = makePrepared();
    ASSERT_NE (instance, nullptr);
    juce::Random random (0xbad);

    // A state of other settings is damaged; had the plug-in taken any of it, values would move.
    randomise (*instance, random);
    const auto other = plugin.getPluginState (*instance);
    const auto kept = randomise (*instance, random);
    const auto before = plugin.getPluginState (*instance);
    const auto soundBefore = renderFresh (*instance);
    ASSERT_GT (other.getSize(), 0u);

    for (const auto& damage : damagedCopies (other))
    {
        SCOPED_TRACE (damage.name);
        plugin.setPluginState (*instance, damage.state);
        // No more than the 480 frames renderFresh prepared it for.
        auto audio = makeNoise (2, 480, 61);
        processRange (*instance, audio, 0, 480);
        EXPECT_TRUE (onlyNormalSamples (audio));
        expectValues (*instance, kept);
        EXPECT_EQ (plugin.getPluginState (*instance), before) << "the saved state changed";
        EXPECT_EQ (firstDifference (renderFresh (*instance), soundBefore), -1) << "the sound changed";
    }
}
