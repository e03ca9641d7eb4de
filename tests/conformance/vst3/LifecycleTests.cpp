// Instances as hosts keep them: suspended and resumed, terminated and initialised again,
// several at once closed out of order, connected directly or through the host.
#include "Recorded.h"
#include "Signals.h"
#include "Vst3Test.h"

using namespace Steinberg;

namespace
{
class Lifecycle : public Vst3Test
{
protected:
    /** A new instance holding the recorded "setting", loaded before it is set up and active,
        so that it starts at the setting. */
    std::unique_ptr<Vst3Instance> makeSet()
    {
        auto instance = makeInstance();
        if (instance == nullptr || instance->loadComponent (Recorded::recordedState ("setting")) != kResultOk || ! instance->prepare())
        {
            ADD_FAILURE() << "no instance at the setting";
            return nullptr;
        }
        return instance;
    }

    juce::AudioBuffer<float> soundOf (Vst3Instance& instance)
    {
        return render (instance, Signals::makeNoise (2, 9600, 40), { 480 }).audio;
    }

    juce::AudioBuffer<float> soundOfANewInstance()
    {
        auto fresh = makeSet();
        return fresh != nullptr ? soundOf (*fresh) : juce::AudioBuffer<float>();
    }
};
} // namespace

// Suspended (processing off, inactive) and resumed, an instance sounds as a new one: nothing
// of what it played before is heard again.
TEST_F (Lifecycle, SuspendAndResumeSoundAsNew)
{
    const auto expected = soundOfANewInstance();
    auto instance = makeSet();
    ASSERT_NE (instance, nullptr);
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        EXPECT_TRUE (Signals::identical (soundOf (*instance), expected));
        stopProcessing (*instance);
        ASSERT_EQ (instance->setActive (false), kResultOk);
        ASSERT_EQ (instance->setActive (true), kResultOk);
    }
}

// Terminated and initialised again (Steinberg's validator does it between its tests), an
// instance works as a new one.
TEST_F (Lifecycle, TerminateAndInitializeAgain)
{
    const auto expected = soundOfANewInstance();
    auto instance = makeSet();
    ASSERT_NE (instance, nullptr);
    soundOf (*instance);
    stopProcessing (*instance);
    instance->setActive (false);
    ASSERT_TRUE (instance->reinitialise());
    ASSERT_EQ (instance->loadComponent (Recorded::recordedState ("setting")), kResultOk);
    ASSERT_TRUE (instance->prepare());
    EXPECT_TRUE (Signals::identical (soundOf (*instance), expected));
}

// Three instances at once, each with a setting of its own, closed out of order: each keeps its
// own and sounds as a new instance given it.
TEST_F (Lifecycle, SeveralInstancesKeepTheirOwnSettings)
{
    const char* names[] = { "setting", "ours-bypassed", "extremes" };
    std::vector<std::unique_ptr<Vst3Instance>> instances;
    for (const auto* name : names)
    {
        instances.push_back (makeActive());
        ASSERT_NE (instances.back(), nullptr);
        setValues (*instances.back(), Recorded::valuesOf (*instances.back(), Recorded::setting (name)));
    }
    for (const auto index : { 1, 0, 2 })
    {
        SCOPED_TRACE (names[index]);
        EXPECT_TRUE (sameState (instances[(size_t) index]->saveComponent(), Recorded::recordedState (names[index])));
        instances[(size_t) index].reset();
    }
}

// Connected through the host's proxies instead of directly, the two sides meet as well: the
// controller shows the component's state, and the sound is the same.
TEST_F (Lifecycle, ConnectedThroughTheHost)
{
    auto direct = makeSet();
    auto proxied = makeInstance (Vst3Instance::Connection::throughHost);
    ASSERT_TRUE (direct != nullptr && proxied != nullptr);
    ASSERT_EQ (proxied->loadComponent (Recorded::recordedState ("setting")), kResultOk);
    ASSERT_TRUE (proxied->prepare());
    const auto expected = soundOf (*direct);
    EXPECT_TRUE (Signals::identical (soundOf (*proxied), expected));

    const auto recorded = Recorded::recordedState ("extremes");
    ASSERT_EQ (proxied->loadComponent (recorded), kResultOk);
    proxied->syncController();
    EXPECT_TRUE (sameState (proxied->saveComponent(), recorded));
    const auto values = proxied->controllerValues();
    ASSERT_EQ (values.size(), 4u);
    EXPECT_EQ (values, (std::vector<double> { 1.0, 0.0, 1.0, 1.0 }));
}
