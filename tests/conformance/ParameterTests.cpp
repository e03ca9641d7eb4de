// Parameters as hosts drive them: texts both ways, values no host should send, automation
// inside blocks, and changes from several threads while audio runs (also with the editor open).
#include "ConformanceAudio.h"
#include "EditorHost.h"
#include "TemporaryHome.h"

#include "ClapPluginInstance.h"

#include <atomic>
#include <limits>
#include <thread>

using namespace ConformanceAudio;

namespace
{
const float valuesToShow[] = { 0.0f, 0.01f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 0.99f, 1.0f };

/** A normalised value in the CLAP parameter's own units. */
double toPlain (ClapPluginInstance& clap, clap_id id, float normalised)
{
    const auto* params = clap.getExtension<clap_plugin_params> (CLAP_EXT_PARAMS);
    for (uint32_t i = 0; params != nullptr && i < params->count (&clap.getPlugin()); ++i)
    {
        clap_param_info info {};
        if (params->get_info (&clap.getPlugin(), i, &info) && info.id == id)
            return info.min_value + (double) normalised * (info.max_value - info.min_value);
    }
    return 0.0;
}

/** Processes the signal in blocks of blockSize; at each (frame, value) the parameter changes.
    Hosts without sample-accurate events split the block there; the CLAP gets the event inside it. */
void renderWithChanges (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& signal, int blockSize, juce::AudioProcessorParameter& parameter, const std::vector<std::pair<int, float>>& changes)
{
    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, signal.getNumSamples() - start);
        if (auto* clap = PluginUnderTest::asClap (instance))
        {
            std::vector<ClapPluginInstance::ParameterEvent> events;
            for (const auto& [frame, value] : changes)
                if (frame >= start && frame < start + length)
                {
                    const auto id = ClapPluginInstance::getClapId (parameter);
                    events.push_back ({ (uint32_t) (frame - start), id, toPlain (*clap, id, value) });
                }
            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);
            EXPECT_EQ (clap->process (block, events), CLAP_PROCESS_CONTINUE);
            continue;
        }
        auto position = start;
        for (const auto& [frame, value] : changes)
            if (frame >= start && frame < start + length)
            {
                if (frame > position)
                    processRange (instance, signal, position, frame - position);
                parameter.setValueNotifyingHost (value);
                position = frame;
            }
        processRange (instance, signal, position, start + length - position);
    }
}

/** Three threads set random values while the audio thread processes; the calling thread pumps
    messages (the editor's) meanwhile. The CLAP's values go to the plug-in as events of the
    audio thread, the only way a CLAP host hands them over. */
void expectParameterStormSurvives (juce::AudioPluginInstance& instance, EditorHost* editor)
{
    auto parameters = instance.getParameters();
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> clean { true };
    std::vector<std::atomic<float>> requested ((size_t) parameters.size());
    for (auto& r : requested)
        r = -1.0f;

    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (2, 256);
                           juce::MidiBuffer midi;
                           while (running)
                           {
                               auto noise = makeNoise (2, 256, blocks);
                               buffer.makeCopyOf (noise, true);
                               if (auto* clap = PluginUnderTest::asClap (instance))
                               {
                                   std::vector<ClapPluginInstance::ParameterEvent> events;
                                   for (int i = 0; i < parameters.size(); ++i)
                                       if (const auto value = requested[(size_t) i].exchange (-1.0f); value >= 0.0f)
                                       {
                                           const auto id = ClapPluginInstance::getClapId (*parameters[i]);
                                           events.push_back ({ (uint32_t) (i * 50), id, toPlain (*clap, id, value) });
                                       }
                                   clap->process (buffer, events);
                               }
                               else
                                   instance.processBlock (buffer, midi);
                               if (! onlyNormalSamples (buffer))
                                   clean = false;
                               ++blocks;
                           } });

    std::vector<std::thread> setters;
    for (int t = 0; t < 3; ++t)
        setters.emplace_back ([&, t]
                              {
                                  juce::Random random (100 + t);
                                  const auto isClap = PluginUnderTest::get().getFormat() == PluginUnderTest::Format::clap;
                                  for (int i = 0; i < 3000 && running; ++i)
                                  {
                                      const auto index = random.nextInt (parameters.size());
                                      const auto value = random.nextFloat();
                                      if (isClap)
                                          requested[(size_t) index] = value;
                                      else
                                          parameters[index]->setValueNotifyingHost (value);
                                      if (i % 64 == 0)
                                          std::this_thread::yield();
                                  } });

    for (auto& setter : setters)
        setter.join();
    const auto end = juce::Time::getMillisecondCounter() + 300;
    while (juce::Time::getMillisecondCounter() < end)
    {
        if (editor != nullptr)
            editor->pump (20);
        else
            juce::Thread::sleep (20);
    }
    running = false;
    audio.join();

    EXPECT_GT (blocks.load(), 10);
    EXPECT_TRUE (clean.load()) << "the output held NaN, infinity or subnormals";
    for (auto* p : parameters)
    {
        EXPECT_GE (p->getValue(), 0.0f) << p->getName (100);
        EXPECT_LE (p->getValue(), 1.0f) << p->getName (100);
    }
}
} // namespace

TEST (Parameters, TextsAndValuesRoundTrip)
{
    CONFORMANCE_REQUIRE_PLUGIN();
    auto instance = makePrepared();
    ASSERT_NE (instance, nullptr);

    for (auto* p : instance->getParameters())
        for (const auto value : valuesToShow)
        {
            // LV2 gives hosts no texts: the framework's LV2 host makes its own, and shows a
            // switch as "On" for any value above 0 while reading "On" back as 0.
            if (PluginUnderTest::get().getFormat() == PluginUnderTest::Format::lv2 && p->isBoolean())
                continue;
            SCOPED_TRACE (p->getName (100) + " at " + juce::String (value));
            const auto text = p->getText (value, 1024);
            EXPECT_TRUE (text.isNotEmpty());
            const auto back = p->getValueForText (text);
            EXPECT_GE (back, 0.0f);
            EXPECT_LE (back, 1.0f);
            EXPECT_EQ (p->getText (back, 1024), text) << "the text reads back as another value: " << back;
        }

    // Texts a user types into a host's field: our whole-number scale of 1 to 10.
    struct Typed
    {
        const char* text;
        float value;
    };
    const Typed typed[] = { { "1", 0.0f }, { "10", 1.0f }, { "5.5", 0.5f }, { "0", 0.0f }, { "25", 1.0f }, { "-3", 0.0f } };
    for (const auto* name : { "Intensidad", "Apertura" })
    {
        auto* p = findParameter (*instance, name);
        ASSERT_NE (p, nullptr) << name;
        for (const auto& t : typed)
            EXPECT_NEAR (p->getValueForText (t.text), t.value, 1e-6f) << name << " typed as " << t.text;
        EXPECT_EQ (p->getText (0.0f, 1024), "1");
        EXPECT_EQ (p->getText (1.0f, 1024), "10");
    }
}

TEST (Parameters, OutOfRangeAndNonFiniteValuesLeaveTheOutputClean)
{
    CONFORMANCE_REQUIRE_PLUGIN();
    const float badValues[] = { -1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };

    for (const auto bad : badValues)
    {
        auto instance = makePrepared();
        ASSERT_NE (instance, nullptr);
        for (auto* p : instance->getParameters())
        {
            SCOPED_TRACE (p->getName (100) + " set to " + juce::String (bad));
            p->setValueNotifyingHost (bad);
            auto audio = makeNoise (2, 2048, 31);
            processInBlocks (*instance, audio, { 512 });
            EXPECT_TRUE (onlyNormalSamples (audio));
        }

        // What the plug-in now holds, as a host reads it back after reloading the session.
        // The LV2 host keeps its own port values over a restore, so only the others tell.
        if (PluginUnderTest::get().getFormat() == PluginUnderTest::Format::lv2)
            continue;
        juce::MemoryBlock state;
        instance->getStateInformation (state);
        auto reloaded = makePrepared();
        ASSERT_NE (reloaded, nullptr);
        reloaded->setStateInformation (state.getData(), (int) state.getSize());
        for (auto* p : reloaded->getParameters())
        {
            SCOPED_TRACE (p->getName (100) + " after " + juce::String (bad));
            EXPECT_TRUE (std::isfinite (p->getValue()));
            EXPECT_GE (p->getValue(), 0.0f);
            EXPECT_LE (p->getValue(), 1.0f);
        }
        auto audio = makeNoise (2, 2048, 32);
        processInBlocks (*reloaded, audio, { 512 });
        EXPECT_TRUE (onlyNormalSamples (audio));
    }
}

TEST (Parameters, AutomationInsideBlocksTakesEffectAtItsFrame)
{
    CONFORMANCE_REQUIRE_PLUGIN();
    constexpr int blockSize = 512;
    const auto input = makeNoise (2, blockSize * 12, 41);

    auto steady = makePrepared (44100.0, blockSize);
    ASSERT_NE (steady, nullptr);
    auto unchanged = input;
    processInBlocks (*steady, unchanged, { blockSize });

    // Frames at a block's start, inside it and at its end; several changes in one block too.
    const std::vector<std::vector<std::pair<int, float>>> automations = {
        { { 4 * blockSize, 1.0f } },
        { { 4 * blockSize + 1, 1.0f } },
        { { 4 * blockSize + 100, 0.7f } },
        { { 5 * blockSize - 1, 1.0f } },
        { { 4 * blockSize + 17, 0.2f }, { 4 * blockSize + 300, 0.9f }, { 7 * blockSize + 5, 0.0f } },
    };
    for (const auto* name : { "Intensidad", "Apertura" })
        for (const auto& changes : automations)
        {
            SCOPED_TRACE (juce::String (name) + ", first change at frame " + juce::String (changes.front().first));
            auto instance = makePrepared (44100.0, blockSize);
            ASSERT_NE (instance, nullptr);
            auto* parameter = findParameter (*instance, name);
            ASSERT_NE (parameter, nullptr);
            auto automated = input;
            renderWithChanges (*instance, automated, blockSize, *parameter, changes);

            // Our CLAP applies a block's values at its start, as the framework's VST3 wrapper
            // does, so that both formats sound the same; hosts without events split the block.
            const auto firstFrame = changes.front().first;
            const auto expectedStart = PluginUnderTest::asClap (*instance) != nullptr ? firstFrame / blockSize * blockSize : firstFrame;
            EXPECT_TRUE (onlyNormalSamples (automated));
            EXPECT_EQ (firstDifference (automated, unchanged), expectedStart);
            EXPECT_NEAR (parameter->getValue(), changes.back().second, 1e-6f);
        }
}

TEST (Parameters, ChangesFromSeveralThreadsWhileProcessing)
{
    CONFORMANCE_REQUIRE_PLUGIN();
    auto instance = makePrepared (44100.0, 256);
    ASSERT_NE (instance, nullptr);
    expectParameterStormSurvives (*instance, nullptr);
}

TEST (Parameters, ChangesFromSeveralThreadsWithTheEditorOpen)
{
    CONFORMANCE_REQUIRE_PLUGIN();
    if (! EditorHost::canShowWindows())
        GTEST_SKIP() << "no display to open the editor on";

    // The editor's update check answers from a fresh cache in a home of the test's own.
    const TemporaryHome home;
    ASSERT_TRUE (home.isReady());
    ASSERT_TRUE (TemporaryHome::writeFreshCache (false, "https://calvenro.com/descargas/qyx-marlune"));

    auto instance = makePrepared (44100.0, 256);
    ASSERT_NE (instance, nullptr);
    {
        EditorHost editor (*instance);
        ASSERT_TRUE (editor.isOpen());
        expectParameterStormSurvives (*instance, &editor);
    }
}
