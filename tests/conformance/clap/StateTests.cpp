// clap.state as hosts save and restore projects: the bytes, the streams they come through, and
// what a state that is no state of ours does.
#include "ClapTest.h"
#include "Signals.h"

namespace
{
class State : public ClapTest
{
};

using Values = std::vector<double>;

Values valuesOf (const ClapInstance& instance)
{
    Values values;
    for (const auto& info : instance.getInfos())
        values.push_back (instance.getValue (info.id));
    return values;
}

// A setting other than the defaults, different for each seed.
void setRandomly (ClapInstance& instance, juce::int64 seed)
{
    juce::Random random (seed);
    InputEvents events;
    for (const auto& info : instance.getInfos())
    {
        const auto span = info.max_value - info.min_value;
        const auto stepped = (info.flags & CLAP_PARAM_IS_STEPPED) != 0;
        events.value (0, info.id, stepped ? info.max_value : info.min_value + (0.2 + 0.6 * random.nextDouble()) * span);
    }
    instance.flush (events);
}
} // namespace

TEST_F (State, SavedTwiceGivesTheSameBytes)
{
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    setRandomly (*instance, 1);
    const auto first = instance->save();
    ASSERT_TRUE (first.has_value());
    EXPECT_FALSE (first->empty());
    EXPECT_TRUE (sameState (instance->save(), first));

    // Through a stream that takes a few bytes a call, as a host's buffered file does.
    for (const auto chunk : { size_t { 1 }, size_t { 7 }, size_t { 13 } })
        EXPECT_TRUE (sameState (instance->save (chunk), first)) << chunk << " bytes a write";
}

TEST_F (State, LoadsFromStreamsThatHandOutSmallOddChunks)
{
    auto source = makeInstance();
    ASSERT_NE (source, nullptr);
    setRandomly (*source, 2);
    const auto saved = source->save();
    ASSERT_TRUE (saved.has_value());

    for (const auto chunk : { size_t { 1 }, size_t { 7 }, size_t { 13 } })
    {
        SCOPED_TRACE (std::to_string (chunk) + " bytes a read");
        auto target = makeInstance();
        ASSERT_NE (target, nullptr);
        ASSERT_TRUE (target->load (*saved, chunk));
        EXPECT_EQ (valuesOf (*target), valuesOf (*source));
        EXPECT_TRUE (sameState (target->save(), saved));
    }
}

// Loaded by a new instance (a project reopened), the state gives the same values, the same next
// save and the same sound.
TEST_F (State, SavedByOneInstanceLoadedByAnother)
{
    auto first = makeInstance();
    ASSERT_NE (first, nullptr);
    setRandomly (*first, 3);
    const auto saved = first->save();
    ASSERT_TRUE (saved.has_value());

    auto second = makeInstance();
    ASSERT_NE (second, nullptr);
    ASSERT_TRUE (second->load (*saved));
    EXPECT_EQ (valuesOf (*second), valuesOf (*first));
    EXPECT_TRUE (sameState (second->save(), saved));

    const auto noise = Signals::makeNoise (2, 24000, 17);
    ASSERT_TRUE (first->activate (48000.0, 1, 480));
    ASSERT_TRUE (second->activate (48000.0, 1, 480));
    EXPECT_TRUE (Signals::identical (render (*second, noise, { 480 }).audio, render (*first, noise, { 480 }).audio));
}

// An empty stream, 1 MB of random bytes, a cut state, a stream that fails: each answered false,
// with the values, the next save and the instance's use unchanged.
TEST_F (State, RefusesWhatIsNoStateOfOursWithoutChangingAnything)
{
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    setRandomly (*instance, 4);
    const auto before = instance->save();
    ASSERT_TRUE (before.has_value());
    const auto values = valuesOf (*instance);

    std::vector<uint8_t> random (1 << 20);
    juce::Random generator (5);
    for (auto& byte : random)
        byte = (uint8_t) generator.nextInt (256);
    const std::vector<uint8_t> cut (before->begin(), before->begin() + (std::ptrdiff_t) before->size() / 2);

    for (const auto& [what, bytes] : { std::pair<const char*, std::vector<uint8_t>> { "empty", {} }, { "1 MB of random bytes", random }, { "cut in half", cut } })
    {
        SCOPED_TRACE (what);
        EXPECT_FALSE (instance->load (bytes));
        EXPECT_EQ (valuesOf (*instance), values);
        EXPECT_TRUE (sameState (instance->save(), before));
    }

    // A stream whose read fails.
    {
        const clap_istream failing { nullptr, [] (const clap_istream*, void*, uint64_t) -> int64_t
                                     { return -1; } };
        EXPECT_FALSE (instance->state()->load (&instance->get(), &failing));
        EXPECT_EQ (valuesOf (*instance), values);
        EXPECT_TRUE (sameState (instance->save(), before));
    }

    ASSERT_TRUE (instance->activate (48000.0, 1, 480));
    EXPECT_TRUE (Signals::onlyNormalSamples (render (*instance, Signals::makeNoise (2, 4800, 6), { 480 }).audio));
}
