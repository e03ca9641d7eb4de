// Opening and closing as hosts do while scanning and loading a session, and what they read back.
#include "ConformanceAudio.h"

using namespace ConformanceAudio;

TEST (Lifecycle, OpensAndClosesColdAndWarm)
{
    CONFORMANCE_REQUIRE_PLUGIN();

    // The first opening loads the module; later ones find it loaded, or load it again after
    // the last instance closed it.
    for (const auto* round : { "cold", "warm", "again" })
    {
        SCOPED_TRACE (round);
        const auto started = juce::Time::getMillisecondCounterHiRes();
        auto instance = makePrepared();
        ASSERT_NE (instance, nullptr);
        auto audio = makeNoise (2, 512, 1);
        processRange (*instance, audio, 0, 512);
        EXPECT_TRUE (onlyNormalSamples (audio));
        instance->releaseResources();
        instance.reset();
        ::testing::Test::RecordProperty (std::string ("open_close_ms_") + round, juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - started));
    }
}

TEST (Lifecycle, ThreeInstancesAtOnceKeepTheirOwnState)
{
    CONFORMANCE_REQUIRE_PLUGIN();

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    for (int i = 0; i < 3; ++i)
    {
        instances.push_back (makePrepared());
        ASSERT_NE (instances.back(), nullptr);
    }

    // Each gets other settings: one instance's values must not leak into another's.
    const float values[] = { 0.1f, 0.5f, 0.9f };
    for (size_t i = 0; i < instances.size(); ++i)
    {
        auto* intensity = findParameter (*instances[i], "Intensidad");
        ASSERT_NE (intensity, nullptr);
        intensity->setValueNotifyingHost (values[i]);
    }

    std::vector<juce::AudioBuffer<float>> outputs;
    for (auto& instance : instances)
    {
        outputs.push_back (makeNoise (2, 4096, 7));
        processInBlocks (*instance, outputs.back(), { 512 });
        EXPECT_TRUE (onlyNormalSamples (outputs.back()));
    }
    for (size_t i = 0; i < instances.size(); ++i)
        EXPECT_NEAR (findParameter (*instances[i], "Intensidad")->getValue(), values[i], 1e-6f);

    EXPECT_NE (firstDifference (outputs[0], outputs[1]), -1);
    EXPECT_NE (firstDifference (outputs[1], outputs[2]), -1);

    // Closing them out of order leaves the others working.
    instances.erase (instances.begin() + 1);
    auto audio = makeNoise (2, 512, 3);
    processRange (*instances.back(), audio, 0, 512);
    EXPECT_TRUE (onlyNormalSamples (audio));
}

TEST (Lifecycle, IdentityAsAHostReadsIt)
{
    CONFORMANCE_REQUIRE_PLUGIN();
    auto instance = makePrepared();
    ASSERT_NE (instance, nullptr);

    const auto description = instance->getPluginDescription();
    EXPECT_EQ (instance->getName(), "Qyx Marlune");
    EXPECT_EQ (description.name, "Qyx Marlune");
    EXPECT_EQ (description.manufacturerName, "Calvenro");
    // The framework's LV2 host reads no version and no tail from the bundle.
    const auto isLv2 = PluginUnderTest::get().getFormat() == PluginUnderTest::Format::lv2;
    if (! isLv2)
    {
        EXPECT_EQ (description.version, "1.0.0");
        EXPECT_DOUBLE_EQ (instance->getTailLengthSeconds(), 0.05);
    }
    EXPECT_FALSE (description.isInstrument);

    EXPECT_EQ (instance->getTotalNumInputChannels(), 2);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (instance->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (instance->getMainBusNumOutputChannels(), 2);
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_EQ (instance->getLatencySamples(), 0);

    for (const auto* name : { "Intensidad", "Apertura", "Bypass" })
        EXPECT_NE (findParameter (*instance, name), nullptr) << name;
}
