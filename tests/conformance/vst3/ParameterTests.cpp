// The parameters as the controller lists them and as process() takes them: information, value
// texts both ways, values out of range, and where in a block a change takes effect.
#include "ChildScenario.h"
#include "Signals.h"
#include "Vst3Test.h"

#include <cmath>
#include <limits>
#include <set>

using namespace Steinberg;

namespace
{
class Parameters : public Vst3Test
{
protected:
    /** Every parameter given each value in process(): the output is clean and the values the
        state saved after holds are within 0..1. */
    void expectCleanAndInRange (const std::vector<double>& values)
    {
        for (const auto value : values)
        {
            SCOPED_TRACE ("value " + std::to_string (value));
            auto instance = makeActive();
            ASSERT_NE (instance, nullptr);
            const auto rendered = render (*instance, Signals::makeNoise (2, 4800, 9), { 480 }, [&] (int block, int, int, ParameterChanges& changes)
                                          {
                                              if (block == 0)
                                                  for (const auto& info : instance->getInfos())
                                                      changes.add (info.id, 0, value); });
            EXPECT_TRUE (Signals::onlyNormalSamples (rendered.audio));
            instance->syncController();
            for (const auto kept : instance->controllerValues())
                EXPECT_TRUE (kept >= 0.0 && kept <= 1.0) << kept;
        }
    }
};

std::string titleOf (const Vst::ParameterInfo& info)
{
    return Vst3::toUtf8 (info.title, 128);
}
} // namespace

// Our three and the host's bypass, each with what hosts need of it, starting at its default.
TEST_F (Parameters, EveryParameterHasItsInformation)
{
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    auto* controller = instance->controller();
    ASSERT_EQ (controller->getParameterCount(), 4);

    std::set<Vst::ParamID> ids;
    int hostBypasses = 0;
    for (const auto& info : instance->getInfos())
    {
        SCOPED_TRACE (titleOf (info));
        EXPECT_TRUE (ids.insert (info.id).second) << "id " << info.id << " twice";
        EXPECT_FALSE (titleOf (info).empty());
        EXPECT_NE (info.flags & Vst::ParameterInfo::kCanAutomate, 0);
        EXPECT_EQ (info.flags & Vst::ParameterInfo::kIsReadOnly, 0);
        EXPECT_GE (info.defaultNormalizedValue, 0.0);
        EXPECT_LE (info.defaultNormalizedValue, 1.0);
        EXPECT_EQ (controller->getParamNormalized (info.id), info.defaultNormalizedValue);
        const auto isBypass = titleOf (info) == "Bypass";
        EXPECT_EQ (info.stepCount, isBypass ? 1 : 0);
        hostBypasses += (info.flags & Vst::ParameterInfo::kIsBypass) != 0 ? 1 : 0;
    }
    EXPECT_EQ (hostBypasses, 1) << "parameters flagged kIsBypass";
    for (const auto id : { instance->intensidad, instance->apertura, instance->bypass, instance->hostBypass })
        EXPECT_EQ (ids.count (id), 1u);
}

// A host that asks one parameter too far, or a negative index, is told so.
TEST_F (Parameters, InformationPastTheEndIsRefused)
{
    EXPECT_TRUE (ChildScenario::runInChild ("ParameterInformationPastTheEnd"));
}

TEST_F (DISABLED_ChildScenario, ParameterInformationPastTheEnd)
{
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    for (const auto index : { -1, instance->controller()->getParameterCount(), 1000 })
    {
        Vst::ParameterInfo none {};
        EXPECT_NE (instance->controller()->getParameterInfo (index, none), kResultOk) << "index " << index;
    }
}

// Any value's text reads back as a value whose text is the same; stepped parameters read back
// as one of their steps; plain and normalised values turn into each other.
TEST_F (Parameters, ValueTextsBothWaysAndPlainValues)
{
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    auto* controller = instance->controller();
    juce::Random random (0x7e87);

    for (const auto& info : instance->getInfos())
    {
        SCOPED_TRACE (titleOf (info));
        for (int i = 0; i <= 200; ++i)
        {
            const auto value = i <= 100 ? i / 100.0 : random.nextDouble();
            Vst::String128 text {}, again {};
            ASSERT_EQ (controller->getParamStringByValue (info.id, value, text), kResultOk);
            EXPECT_FALSE (Vst3::toUtf8 (text).empty()) << "no text for " << value;
            Vst::ParamValue back = -1.0;
            ASSERT_EQ (controller->getParamValueByString (info.id, text, back), kResultOk) << Vst3::toUtf8 (text);
            EXPECT_GE (back, 0.0);
            EXPECT_LE (back, 1.0);
            ASSERT_EQ (controller->getParamStringByValue (info.id, back, again), kResultOk);
            EXPECT_EQ (Vst3::toUtf8 (again), Vst3::toUtf8 (text)) << value << " read back as " << back;
            if (info.stepCount > 0)
            {
                EXPECT_EQ (back * info.stepCount, std::round (back * info.stepCount)) << back << " is no step";
            }

            const auto plain = controller->normalizedParamToPlain (info.id, value);
            EXPECT_NEAR (controller->plainParamToNormalized (info.id, plain), value, 1e-9);
        }
    }
}

// The controller keeps what a host sets, within 0..1 whatever is set; unknown ids are refused.
TEST_F (Parameters, ControllerValuesSetAndReadBack)
{
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    auto* controller = instance->controller();
    for (const auto& info : instance->getInfos())
    {
        SCOPED_TRACE (titleOf (info));
        for (const auto value : { 0.0, 0.25, 1.0 })
        {
            ASSERT_EQ (controller->setParamNormalized (info.id, value), kResultOk);
            EXPECT_EQ (controller->getParamNormalized (info.id), value);
        }
        for (const auto value : { -1.0, 2.0, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() })
        {
            controller->setParamNormalized (info.id, value);
            const auto kept = controller->getParamNormalized (info.id);
            EXPECT_TRUE (kept >= 0.0 && kept <= 1.0) << value << " kept as " << kept;
        }
    }
    Vst::String128 text {};
    EXPECT_NE (controller->getParamStringByValue (12345, 0.5, text), kResultOk);
    EXPECT_NE (controller->setParamNormalized (12345, 0.5), kResultOk);
}

// Values out of range in process() leave the output clean and the saved values within 0..1.
TEST_F (Parameters, ValuesOutOfRangeInProcess)
{
    expectCleanAndInRange ({ -1.0, 2.0, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() });
}

// A host's NaN (an automation curve gone wrong) is no value to take.
TEST_F (Parameters, NaNInProcessIsNotTaken)
{
    expectCleanAndInRange ({ std::numeric_limits<double>::quiet_NaN() });
}

// A block's change takes effect at the block's start, wherever in the block its point is, and
// of several points the last counts: renders as the framework's VST3 made them.
TEST_F (Parameters, ChangesTakeEffectAtTheBlockStart)
{
    const auto input = Signals::makeNoise (2, 4096, 21);
    const auto renderWith = [&] (const ChangesForBlock& changes)
    {
        auto instance = makeActive();
        if (instance == nullptr)
            return juce::AudioBuffer<float>();
        return render (*instance, input, { 512 }, [&] (int block, int start, int length, ParameterChanges& into)
                       { changes (block, start, length, into); })
            .audio;
    };
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    const auto intensidad = instance->intensidad, apertura = instance->apertura;
    const auto atStart = renderWith ([&] (int block, int, int, ParameterChanges& changes)
                                     {
                                         if (block == 2)
                                             changes.add (intensidad, 0, 0.9).add (apertura, 0, 0.1); });
    const auto inside = renderWith ([&] (int block, int, int, ParameterChanges& changes)
                                    {
                                        if (block == 2)
                                            changes.add (intensidad, 300, 0.9).add (apertura, 511, 0.1); });
    const auto lastOfSeveral = renderWith ([&] (int block, int, int, ParameterChanges& changes)
                                           {
                                               if (block == 2)
                                                   changes.add (intensidad, 0, 0.2).add (intensidad, 100, 0.5).add (intensidad, 400, 0.9).add (apertura, 10, 0.7).add (apertura, 20, 0.1); });
    const auto unchanged = renderWith ([] (int, int, int, ParameterChanges&) {});
    EXPECT_NE (Signals::firstDifference (atStart, unchanged), -1) << "the change did nothing";
    EXPECT_EQ (Signals::firstDifference (atStart, unchanged), 1024) << "the change took effect elsewhere than at its block's start";
    EXPECT_TRUE (Signals::identical (inside, atStart));
    EXPECT_TRUE (Signals::identical (lastOfSeveral, atStart));
}

// Either bypass gives the input bit for bit once its crossfade is over (25 ms), and the
// host's bypass is saved with the state and restored.
TEST_F (Parameters, BothBypassesPassTheInputThrough)
{
    const auto input = Signals::makeNoise (2, 9600, 33);
    for (const auto useHostBypass : { false, true })
    {
        SCOPED_TRACE (useHostBypass ? "the host's bypass" : "our Bypass");
        auto instance = makeActive();
        ASSERT_NE (instance, nullptr);
        const auto id = useHostBypass ? instance->hostBypass : instance->bypass;
        const auto rendered = render (*instance, input, { 480 }, [&] (int block, int, int, ParameterChanges& changes)
                                      {
                                          if (block == 0)
                                              changes.add (instance->intensidad, 0, 1.0).add (id, 0, 1.0); });
        juce::AudioBuffer<float> tail (2, 9600 - 1200), inputTail (2, 9600 - 1200);
        for (int ch = 0; ch < 2; ++ch)
        {
            tail.copyFrom (ch, 0, rendered.audio, ch, 1200, 9600 - 1200);
            inputTail.copyFrom (ch, 0, input, ch, 1200, 9600 - 1200);
        }
        EXPECT_TRUE (Signals::identical (tail, inputTail));

        const auto saved = instance->saveComponent();
        auto reopened = makeInstance();
        ASSERT_NE (reopened, nullptr);
        ASSERT_TRUE (saved.has_value());
        reopened->loadComponent (*saved);
        reopened->syncController();
        EXPECT_EQ (reopened->controller()->getParamNormalized (id), 1.0);
        EXPECT_EQ (reopened->controller()->getParamNormalized (useHostBypass ? instance->bypass : instance->hostBypass), 0.0);
    }
}
