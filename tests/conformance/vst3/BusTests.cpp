// Buses as hosts set them up: mono and stereo taken, every other arrangement refused leaving
// the last good one, buses switched off and on, nothing changed while active.
#include "Signals.h"
#include "Vst3Test.h"

using namespace Steinberg;
namespace SpeakerArr = Steinberg::Vst::SpeakerArr;

namespace
{
class Buses : public Vst3Test
{
protected:
    /** Noise through the instance, active for it and inactive again: the output is clean. */
    ::testing::AssertionResult processesCleanly (Vst3Instance& instance, int channels)
    {
        if (! instance.prepare (48000.0, 512))
            return ::testing::AssertionFailure() << "not activated";
        const auto rendered = render (instance, Signals::makeNoise (channels, 2048, 8), { 512 });
        stopProcessing (instance);
        instance.setActive (false);
        return Signals::onlyNormalSamples (rendered.audio);
    }
};

struct Arrangements
{
    const char* what;
    std::vector<Vst::SpeakerArrangement> inputs, outputs;
};

::testing::AssertionResult arrangedAs (Vst3Instance& instance, Vst::SpeakerArrangement expected)
{
    for (const auto direction : { Vst::kInput, Vst::kOutput })
    {
        Vst::SpeakerArrangement arrangement = 0;
        if (instance.processor()->getBusArrangement (direction, 0, arrangement) != kResultOk)
            return ::testing::AssertionFailure() << "getBusArrangement failed";
        if (arrangement != expected)
            return ::testing::AssertionFailure() << (direction == Vst::kInput ? "input" : "output") << " arranged as " << arrangement << ", not " << expected;
        Vst::BusInfo bus {};
        if (instance.component()->getBusInfo (Vst::kAudio, direction, 0, bus) != kResultOk || bus.channelCount != Vst::SpeakerArr::getChannelCount (expected))
            return ::testing::AssertionFailure() << "the bus shows " << bus.channelCount << " channels";
    }
    return ::testing::AssertionSuccess();
}

// Arrangements no host can give a stereo widener: each refused, leaving what was set before.
const Arrangements refusedArrangements[] = {
    { "mono to stereo", { SpeakerArr::kMono }, { SpeakerArr::kStereo } },
    { "stereo to mono", { SpeakerArr::kStereo }, { SpeakerArr::kMono } },
    { "LCR", { SpeakerArr::k30Cine }, { SpeakerArr::k30Cine } },
    { "quad", { SpeakerArr::k40Music }, { SpeakerArr::k40Music } },
    { "5.1", { SpeakerArr::k51 }, { SpeakerArr::k51 } },
    { "7.1", { SpeakerArr::k71Cine }, { SpeakerArr::k71Cine } },
    { "empty buses", { SpeakerArr::kEmpty }, { SpeakerArr::kEmpty } },
    { "stereo with a stereo side chain", { SpeakerArr::kStereo, SpeakerArr::kStereo }, { SpeakerArr::kStereo } },
    { "two stereo outputs", { SpeakerArr::kStereo }, { SpeakerArr::kStereo, SpeakerArr::kStereo } },
    { "no buses at all", {}, {} },
};
} // namespace

TEST_F (Buses, MonoAndStereoAreTakenAndProcess)
{
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    EXPECT_TRUE (arrangedAs (*instance, SpeakerArr::kStereo)) << "as made";
    for (const auto& [arrangement, channels] : { std::pair { SpeakerArr::kMono, 1 }, { SpeakerArr::kStereo, 2 }, { SpeakerArr::kMono, 1 } })
    {
        SCOPED_TRACE (channels == 1 ? "mono" : "stereo");
        EXPECT_EQ (instance->arrange (arrangement, arrangement), kResultOk);
        EXPECT_TRUE (arrangedAs (*instance, arrangement));
        EXPECT_TRUE (processesCleanly (*instance, channels));
    }
}

TEST_F (Buses, OtherArrangementsAreRefusedLeavingTheLastGoodOne)
{
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    for (const auto lastGood : { SpeakerArr::kStereo, SpeakerArr::kMono })
    {
        ASSERT_EQ (instance->arrange (lastGood, lastGood), kResultOk);
        for (const auto& each : refusedArrangements)
        {
            SCOPED_TRACE (std::string (each.what) + (lastGood == SpeakerArr::kMono ? " after mono" : " after stereo"));
            auto inputs = each.inputs, outputs = each.outputs;
            EXPECT_EQ (instance->processor()->setBusArrangements (inputs.data(), (int32) inputs.size(), outputs.data(), (int32) outputs.size()), kResultFalse);
            EXPECT_TRUE (arrangedAs (*instance, lastGood));
            EXPECT_TRUE (processesCleanly (*instance, lastGood == SpeakerArr::kMono ? 1 : 2));
        }
    }
}

// A stereo input with no output, or a stereo output with no input, is no effect's arrangement.
TEST_F (Buses, OneSidedArrangementsAreRefused)
{
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    for (const auto& each : { Arrangements { "a stereo input and no output", { SpeakerArr::kStereo }, {} }, Arrangements { "no input and a stereo output", {}, { SpeakerArr::kStereo } } })
    {
        SCOPED_TRACE (each.what);
        auto inputs = each.inputs, outputs = each.outputs;
        EXPECT_EQ (instance->processor()->setBusArrangements (inputs.data(), (int32) inputs.size(), outputs.data(), (int32) outputs.size()), kResultFalse);
        EXPECT_TRUE (arrangedAs (*instance, SpeakerArr::kStereo));
    }
}

// While active the arrangement stays: a host that asks anyway is refused.
TEST_F (Buses, NoNewArrangementWhileActive)
{
    auto instance = makeActive();
    ASSERT_NE (instance, nullptr);
    EXPECT_NE (instance->arrange (SpeakerArr::kMono, SpeakerArr::kMono), kResultOk);
    EXPECT_TRUE (arrangedAs (*instance, SpeakerArr::kStereo));
    EXPECT_TRUE (Signals::onlyNormalSamples (render (*instance, Signals::makeNoise (2, 2048, 4), { 512 }).audio));
}

// Hosts switch buses off and on as they like (the format allows it): a block with a bus off
// comes out clean, and once both are on again the instance sounds as a new one. Buses and
// media the plug-in does not have are refused.
TEST_F (Buses, SwitchedOffAndOnAgain)
{
    const auto input = Signals::makeNoise (2, 4800, 12);
    const auto expected = renderOfANewInstance (input);

    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    auto* component = instance->component();
    for (const auto direction : { Vst::kInput, Vst::kOutput })
    {
        SCOPED_TRACE (direction == Vst::kInput ? "input off" : "output off");
        EXPECT_EQ (component->activateBus (Vst::kAudio, direction, 0, false), kResultOk);
        ASSERT_TRUE (instance->prepare());
        EXPECT_TRUE (Signals::onlyNormalSamples (render (*instance, input, { 480 }).audio));
        stopProcessing (*instance);
        instance->setActive (false);
        EXPECT_EQ (component->activateBus (Vst::kAudio, direction, 0, true), kResultOk);
    }
    ASSERT_TRUE (instance->prepare());
    EXPECT_TRUE (Signals::identical (render (*instance, input, { 480 }).audio, expected));

    EXPECT_NE (component->activateBus (Vst::kAudio, Vst::kInput, 1, true), kResultOk);
    EXPECT_NE (component->activateBus (Vst::kAudio, Vst::kOutput, -1, true), kResultOk);
    EXPECT_NE (component->activateBus (Vst::kEvent, Vst::kInput, 0, true), kResultOk);
}
