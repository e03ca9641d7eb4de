// What strict hosts do and the plug-in must answer as CLAP says: reset, a state load straight
// after a host value, typed texts, the stepped bypass and its flags, sleep on silence.
#include "Signals.h"
#include "StrictHosts.h"

#include <cmath>

namespace
{
constexpr auto intensidad = ClapInstance::intensidad;
constexpr auto apertura = ClapInstance::apertura;
constexpr auto bypass = ClapInstance::bypass;
} // namespace

// Hosts call reset when the transport jumps: delay lines, ramps and meters start afresh, as
// after activate, and the parameters keep their values.
TEST_F (StrictHosts, ResetClearsWhatActivateClears)
{
    constexpr double rate = 44100.0;

    // Delay lines: noise at Intensidad 10, reset, then silence must come out as silence.
    {
        auto instance = makeInstance();
        ASSERT_NE (instance, nullptr);
        setInactive (*instance, intensidad, 1.0);
        ASSERT_TRUE (instance->activate (rate, 1, 512));
        render (*instance, Signals::makeNoise (2, (int) rate, 61), { 512 });
        audio.run ([&]
                   { instance->reset(); });
        EXPECT_TRUE (Signals::silentFrom (render (*instance, Signals::silence (2, 4096), { 512 }).audio, 0)) << "after reset";
        EXPECT_EQ (instance->getValue (intensidad), 1.0) << "reset keeps the values";
    }

    // Ramps and meters: reset in the middle of a ramp to a new value, and the instance sounds
    // (and rests on silence) as one activated with that value.
    auto ramped = makeInstance();
    auto fresh = makeInstance();
    ASSERT_NE (ramped, nullptr);
    ASSERT_NE (fresh, nullptr);
    ASSERT_TRUE (ramped->activate (rate, 1, 512));
    render (*ramped, Signals::makeNoise (2, 300, 62), { 100 }, [] (int block, InputEvents& events)
            {
                if (block == 0)
                    events.value (0, intensidad, 1.0).value (0, apertura, 1.0); });
    audio.run ([&]
               { ramped->reset(); });
    setInactive (*fresh, intensidad, 1.0);
    setInactive (*fresh, apertura, 1.0);
    ASSERT_TRUE (fresh->activate (rate, 1, 512));

    auto input = Signals::makeNoise (2, (int) (3 * rate), 63);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::clear (input.getWritePointer (ch, (int) rate), input.getNumSamples() - (int) rate);
    const auto afterReset = render (*ramped, input, { 512 });
    const auto asNew = render (*fresh, input, { 512 });
    EXPECT_TRUE (Signals::identical (afterReset.audio, asNew.audio));
    EXPECT_EQ (afterReset.statuses, asNew.statuses) << "process answers differ from a new instance's (the meters were not reset)";
}

// A host restores a state right after it set a value (by flush or in process), before the
// plug-in's main-thread callback has run: the state loaded is what the plug-in then holds and
// saves, also once the callback has run and audio has been processed.
TEST_F (StrictHosts, StateLoadedRightAfterAHostValueIsWhatThePluginHolds)
{
    for (const auto inProcess : { false, true })
    {
        SCOPED_TRACE (inProcess ? "value sent in process" : "value sent by params.flush");
        auto instance = makeInstance();
        ASSERT_NE (instance, nullptr);
        const auto saved = instance->save();
        ASSERT_TRUE (saved.has_value());

        if (inProcess)
        {
            ASSERT_TRUE (instance->activate (48000.0, 1, 480));
            render (*instance, Signals::makeNoise (2, 480, 64), { 480 }, [] (int, InputEvents& events)
                    { events.value (0, intensidad, 1.0); });
        }
        else
        {
            setInactive (*instance, intensidad, 1.0);
        }
        ASSERT_TRUE (instance->getHost().hasCallbackRequest()) << "the plug-in asks for its main-thread callback after a host value";

        ASSERT_TRUE (instance->load (*saved));
        EXPECT_EQ (instance->getValue (intensidad), 0.0) << "the loaded state holds Intensidad at 0 (\"1\")";
        EXPECT_TRUE (sameState (instance->save(), saved));

        runMainLoop (50);
        if (inProcess)
            render (*instance, Signals::makeNoise (2, 4800, 65), { 480 });
        EXPECT_EQ (instance->getValue (intensidad), 0.0) << "after the main-thread callback";
        EXPECT_TRUE (sameState (instance->save(), saved)) << "after the main-thread callback";

        // The next host value is taken as ever.
        if (! inProcess)
        {
            setInactive (*instance, intensidad, 0.5);
            EXPECT_EQ (instance->getValue (intensidad), 0.5);
        }
    }
}

// Texts that say nothing are refused, so that the host keeps what the user had; texts that do
// say something still work.
TEST_F (StrictHosts, TextsThatSayNothingAreRefused)
{
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    struct Case
    {
        clap_id id;
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        { intensidad, "abc", std::nullopt },
        { intensidad, "", std::nullopt },
        { intensidad, "nan", std::nullopt },
        { apertura, "abc", std::nullopt },
        { apertura, "", std::nullopt },
        { apertura, "nan", std::nullopt },
        { bypass, "abc", std::nullopt },
        { bypass, "", std::nullopt },
        { bypass, "nan", std::nullopt },
        { intensidad, "5.5", 0.5 },
        { intensidad, "1", 0.0 },
        { intensidad, "10", 1.0 },
        { apertura, "5.5", 0.5 },
        { bypass, "On", 1.0 },
        { bypass, "Off", 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.id) + " '" + c.text + "'");
        double value = -1.0;
        const auto taken = instance->params()->text_to_value (&instance->get(), c.id, c.text, &value);
        EXPECT_EQ (taken, c.value.has_value());
        if (taken && c.value.has_value())
        {
            EXPECT_NEAR (value, *c.value, 1.0e-6);
        }
    }
}

// Stepped parameters hold whole values whatever a host sends, by flush or in process, taken as the
// CLAP header converts them (truncated), so that what the host reads back is what the plug-in
// does and shows.
TEST_F (StrictHosts, SteppedBypassHoldsWholeValues)
{
    for (const auto inProcess : { false, true })
    {
        SCOPED_TRACE (inProcess ? "in process" : "by params.flush");
        auto instance = makeInstance();
        ASSERT_NE (instance, nullptr);
        if (inProcess)
        {
            ASSERT_TRUE (instance->activate (48000.0, 1, 480));
        }

        for (const auto& [sent, held] : { std::pair<double, double> { 1.0, 1.0 }, { 0.7, 0.0 }, { 1.0, 1.0 }, { 0.3, 0.0 }, { 1.0, 1.0 }, { 0.9999, 0.0 }, { 1.0, 1.0 }, { 0.0, 0.0 } })
        {
            SCOPED_TRACE ("host value " + std::to_string (sent));
            if (inProcess)
                render (*instance, Signals::makeNoise (2, 480, 66), { 480 }, [s = sent] (int, InputEvents& events)
                        { events.value (0, bypass, s); });
            else
                setInactive (*instance, bypass, sent);
            EXPECT_EQ (instance->getValue (bypass), held);
        }
    }
}

// Hosts merge a parameter flagged as the bypass with their own bypass button.
TEST_F (StrictHosts, BypassIsFlaggedAsThePluginsBypass)
{
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    const auto info = instance->getInfo (bypass);
    ASSERT_TRUE (info.has_value());
    EXPECT_NE (info->flags & CLAP_PARAM_IS_BYPASS, 0u) << "flags " << info->flags;
    EXPECT_NE (info->flags & CLAP_PARAM_IS_STEPPED, 0u) << "flags " << info->flags;
    EXPECT_NE (info->flags & CLAP_PARAM_IS_AUTOMATABLE, 0u) << "flags " << info->flags;
    EXPECT_EQ (info->min_value, 0.0);
    EXPECT_EQ (info->max_value, 1.0);

    for (const auto& other : instance->getInfos())
        if (other.id != bypass)
        {
            EXPECT_EQ (other.flags & CLAP_PARAM_IS_BYPASS, 0u) << other.name;
        }
}

// Silent input once the tail has passed and the lamp's hold has ended: process answers SLEEP
// with the output marked constant; before that CONTINUE. A host then stops calling process until
// input sounds again, and the output is what it would have been had it kept calling.
TEST_F (StrictHosts, SleepsOnSilenceOnceTheTailAndTheLampHaveEnded)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 480;
    auto sleeper = makeInstance();
    auto awake = makeInstance();
    ASSERT_NE (sleeper, nullptr);
    ASSERT_NE (awake, nullptr);
    for (auto* instance : { sleeper.get(), awake.get() })
    {
        setInactive (*instance, intensidad, 1.0);
        ASSERT_TRUE (instance->activate (rate, 1, blockSize));
    }

    // Sound, 10 s of silence, sound again, silence.
    const int soundEnds = (int) (rate / 2), soundAgain = soundEnds + (int) (10 * rate), total = soundAgain + (int) (3 * rate);
    auto input = Signals::makeNoise (2, total, 67);
    for (int ch = 0; ch < 2; ++ch)
    {
        juce::FloatVectorOperations::clear (input.getWritePointer (ch, soundEnds), soundAgain - soundEnds);
        juce::FloatVectorOperations::clear (input.getWritePointer (ch, soundAgain + (int) (rate / 5)), total - soundAgain - (int) (rate / 5));
    }

    const auto reference = render (*awake, input, { blockSize }).audio;

    // The sleeping host: after SLEEP it stops processing and calls nothing while input is silent.
    const auto blocks = total / blockSize;
    auto output = input;
    std::vector<int> statuses ((size_t) blocks, -1); // -1: not called, asleep
    std::vector<uint64_t> masks ((size_t) blocks, 0);
    audio.run ([&]
               {
                   if (! sleeper->startProcessing())
                       return;
                   auto asleep = false;
                   for (int block = 0; block < blocks; ++block)
                   {
                       float* channels[2] = { output.getWritePointer (0, block * blockSize), output.getWritePointer (1, block * blockSize) };
                       const auto silentInput = input.getMagnitude (block * blockSize, blockSize) == 0.0f;
                       if (asleep && silentInput)
                       {
                           for (auto* channel : channels)
                               juce::FloatVectorOperations::clear (channel, blockSize);
                           continue;
                       }
                       if (asleep && ! sleeper->startProcessing())
                           return;
                       asleep = false;
                       ClapInstance::Block b;
                       b.inputs = b.outputs = channels;
                       b.frames = (uint32_t) blockSize;
                       b.steadyTime = (int64_t) block * blockSize;
                       statuses[(size_t) block] = sleeper->process (b);
                       masks[(size_t) block] = b.outputConstantMask;
                       if (statuses[(size_t) block] == CLAP_PROCESS_SLEEP)
                       {
                           sleeper->stopProcessing();
                           asleep = true;
                       }
                   } });

    EXPECT_TRUE (Signals::identical (output, reference)) << "the output differs from that of a plug-in that was kept processing";

    int lastSound = -1;
    for (int i = 0; i < soundAgain; ++i)
        if (reference.getSample (0, i) != 0.0f || reference.getSample (1, i) != 0.0f)
            lastSound = i;

    int firstSleep = -1;
    for (int block = 0; block < blocks; ++block)
    {
        const auto status = statuses[(size_t) block];
        if (status == -1)
            continue;
        const auto start = block * blockSize;
        const auto soundingOut = output.getMagnitude (start, blockSize) > 0.0f;
        const auto soundingIn = input.getMagnitude (start, blockSize) > 0.0f;
        if (soundingIn || soundingOut)
        {
            EXPECT_EQ (status, CLAP_PROCESS_CONTINUE) << "block " << block << " (frame " << start << ") has sound";
        }
        if (status == CLAP_PROCESS_SLEEP)
        {
            EXPECT_EQ (masks[(size_t) block] & 3u, 3u) << "the silent output of block " << block << " is not marked constant";
            if (firstSleep < 0)
                firstSleep = block;
        }
        else if (firstSleep < 0)
        {
            EXPECT_EQ (status, CLAP_PROCESS_CONTINUE) << "block " << block;
        }
    }

    ASSERT_GE (firstSleep, 0) << "process never answered CLAP_PROCESS_SLEEP in 10 s of silent input after the sound";
    EXPECT_LT (firstSleep * blockSize, soundAgain) << "no SLEEP before the sound came back";
    EXPECT_GE (firstSleep * blockSize, lastSound + (int) (0.3 * rate)) << "SLEEP before the lamp's 0.3 s hold after the last sound had passed";

    // Woken by the sound: processed again from its first block.
    EXPECT_EQ (statuses[(size_t) (soundAgain / blockSize)], CLAP_PROCESS_CONTINUE);
}
