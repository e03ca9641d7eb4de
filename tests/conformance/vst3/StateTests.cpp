// The component's state as hosts keep it in projects: saved and loaded across instances, the
// recorded states of the framework's VST3, streams that hand out small chunks, damaged states
// refused as our mutation table says, states set while audio runs, the controller's side.
#include "ChildScenario.h"
#include "Recorded.h"
#include "Signals.h"
#include "Vst3Test.h"

#include <atomic>
#include <thread>

using namespace Steinberg;

namespace
{
class State : public Vst3Test
{
};

using Bytes = std::vector<uint8>;

/** A random setting, handed to the processor in process(). */
void setRandomly (Vst3Instance& instance, AudioThread& audio, juce::Random& random)
{
    std::vector<std::pair<Vst::ParamID, double>> values;
    for (const auto& info : instance.getInfos())
        values.emplace_back (info.id, info.stepCount > 0 ? (double) random.nextInt (2) : random.nextInt (901) / 900.0);
    Rendering::setValues (audio, instance, values);
}

/** The sound of an instance from a fresh start: deactivated, activated, 4800 frames of noise. */
juce::AudioBuffer<float> soundOf (AudioThread& audio, Vst3Instance& instance)
{
    if (instance.isProcessing())
        audio.run ([&]
                   { instance.setProcessing (false); });
    instance.setActive (false);
    instance.setup (48000.0, 480);
    instance.setActive (true);
    return Rendering::render (audio, instance, Signals::makeNoise (2, 4800, 51), { 480 }).audio;
}

} // namespace

// Loaded by a new instance (a project reopened), a state gives the same values, the same next
// save and the same sound as the instance that saved it.
TEST_F (State, SavedByOneInstanceLoadedByAnother)
{
    juce::Random random (0x5ea7);
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        auto first = makeActive();
        ASSERT_NE (first, nullptr);
        setRandomly (*first, audio, random);
        const auto saved = first->saveComponent();
        ASSERT_TRUE (saved.has_value());
        EXPECT_TRUE (sameState (first->saveComponent(), saved)) << "saved twice, different bytes";

        auto second = makeInstance();
        ASSERT_NE (second, nullptr);
        EXPECT_EQ (second->loadComponent (*saved), kResultOk);
        EXPECT_TRUE (sameState (second->saveComponent(), saved));
        first->syncController();
        second->syncController();
        EXPECT_EQ (second->controllerValues(), first->controllerValues());
        EXPECT_TRUE (Signals::identical (soundOf (audio, *second), soundOf (audio, *first)));
    }
}

// The states the framework's VST3 saved load into a new instance, save back byte for byte, and
// sound as the setting they hold given directly.
TEST_F (State, RecordedStatesLoadSaveBackAndSoundAsTheirSettings)
{
    for (const auto& chosen : Recorded::settings())
    {
        SCOPED_TRACE (chosen.name);
        const auto recorded = Recorded::recordedState (chosen.name);
        ASSERT_FALSE (recorded.empty()) << "no recorded state";
        auto loaded = makeInstance();
        ASSERT_NE (loaded, nullptr);
        EXPECT_EQ (loaded->loadComponent (recorded), kResultOk);
        EXPECT_TRUE (sameState (loaded->saveComponent(), recorded));

        auto given = makeActive();
        ASSERT_NE (given, nullptr);
        setValues (*given, Recorded::valuesOf (*given, chosen));
        EXPECT_TRUE (Signals::identical (soundOf (audio, *loaded), soundOf (audio, *given)));
    }
}

// Hosts' streams hand a state over in pieces (a buffered file, a chunked project format), with
// their size known or not.
TEST_F (State, LoadsFromStreamsThatHandOutSmallChunks)
{
    const auto recorded = Recorded::recordedState ("host-bypassed");
    ASSERT_FALSE (recorded.empty());
    for (const auto sizeable : { false, true })
        for (const auto chunk : { size_t { 1 }, size_t { 7 }, size_t { 100 } })
        {
            SCOPED_TRACE (std::to_string (chunk) + " bytes a read, " + (sizeable ? "size known" : "size unknown"));
            auto instance = makeInstance();
            ASSERT_NE (instance, nullptr);
            HostObjects::StreamOptions options;
            options.maxChunk = chunk;
            options.sizeable = sizeable;
            EXPECT_EQ (instance->loadComponent (recorded, options), kResultOk);
            EXPECT_TRUE (sameState (instance->saveComponent(), recorded));
        }
}

// Every mutated processor block of our table (tests/fixtures/state-mutations.txt), at the start
// of a state as the VST3 saves it, gets the table's verdict: refused ones change no byte of the saved
// state, accepted ones save the processor block the table names.
TEST_F (State, MutatedProcessorBlocksGetTheTablesVerdicts)
{
    juce::StringArray table;
    table.addLines (juce::File (MARLUNE_STATE_MUTATIONS).loadFileAsString());
    table.removeEmptyStrings();
    ASSERT_GT (table.size(), 1) << "no table at " << MARLUNE_STATE_MUTATIONS;
    juce::MemoryBlock baseBlock;
    baseBlock.loadFromHexString (table[0].fromFirstOccurrenceOf ("base ", false, false));

    // The table's block with the wrapper's part of a state of the same setting after it.
    auto instance = makeActive();
    ASSERT_NE (instance, nullptr);
    setValues (*instance, { { instance->intensidad, 6.25 / 9.0 }, { instance->apertura, 2.5 / 9.0 }, { instance->bypass, 1.0 } });
    const auto own = instance->saveComponent();
    ASSERT_TRUE (own.has_value());
    const auto blockEnd = std::min (own->size(), baseBlock.getSize());
    ASSERT_EQ (std::string (own->begin(), own->begin() + (std::ptrdiff_t) blockEnd), std::string (static_cast<const char*> (baseBlock.getData()), baseBlock.getSize()))
        << "this plug-in's state does not start with the table's block";
    const Bytes wrapperPart (own->begin() + (std::ptrdiff_t) blockEnd, own->end());

    // The table's previous setting: 2, 4, Bypass off.
    setValues (*instance, { { instance->intensidad, 1.0 / 9.0 }, { instance->apertura, 3.0 / 9.0 }, { instance->bypass, 0.0 } });
    const auto previous = instance->saveComponent();
    ASSERT_TRUE (previous.has_value());

    int mismatches = 0, accepted = 0;
    for (int line = 1; line < table.size(); ++line)
    {
        juce::StringArray fields;
        fields.addTokens (table[line], " ", "");
        auto damaged = *own;
        damaged[(size_t) fields[1].getIntValue()] = (uint8) fields[2].getHexValue32();
        instance->loadComponent (*previous);
        instance->loadComponent (damaged);
        const auto after = instance->saveComponent();
        ASSERT_TRUE (after.has_value());
        juce::String seen;
        if (*after == *previous)
        {
            seen = "refused";
        }
        else
        {
            // The wrapper's part is the same length for the same host bypass.
            const auto end = after->size() - std::min (after->size(), wrapperPart.size());
            seen = "accepted " + juce::String::toHexString ((int) Recorded::hashOf (after->data(), end)).paddedLeft ('0', 8);
            ++accepted;
            EXPECT_EQ (Bytes (after->begin() + (std::ptrdiff_t) end, after->end()), wrapperPart) << table[line] << ": the host's bypass moved";
        }
        const auto expected = fields[3] == "refused" ? juce::String ("refused") : "accepted " + fields[7];
        if (seen != expected && ++mismatches <= 10)
            ADD_FAILURE() << table[line] << ": " << seen;
    }
    EXPECT_EQ (mismatches, 0) << "of " << table.size() - 1 << " mutated blocks";
    EXPECT_GT (accepted, 0);
}

// No damaged state brings the plug-in down: each cut and flipped bit of the recorded verdicts,
// loaded in a child process of its own, ends with a verdict.
TEST_F (State, NoDamagedStateCrashes)
{
    std::string error;
    const auto lines = Recorded::verdictLines (ChildScenario::getProgram(), Vst3Module::getPluginPath(), error);
    ASSERT_EQ (error, "");
    ASSERT_FALSE (lines.empty());
    std::vector<std::string> crashed;
    for (const auto& line : lines)
        if (line.find (" crashed") != std::string::npos)
            crashed.push_back (line.substr (0, line.size() - 8));
    EXPECT_TRUE (crashed.empty()) << crashed.size() << " damaged states crashed the plug-in, the first " << crashed.front() << ", the last " << crashed.back();
}

// What is no state of ours (nothing, 1 MB of noise, a stream that fails) changes no value, no
// byte of the next save and no sample; the stream that fails is answered with a failure.
TEST_F (State, RefusesWhatIsNoStateWithoutChangingAnything)
{
    auto instance = makeActive();
    ASSERT_NE (instance, nullptr);
    juce::Random random (0xbad);
    setRandomly (*instance, audio, random);
    const auto before = instance->saveComponent();
    ASSERT_TRUE (before.has_value());
    const auto soundBefore = soundOf (audio, *instance);

    Bytes noise (1 << 20);
    for (auto& byte : noise)
        byte = (uint8) random.nextInt (256);
    for (const auto& [what, bytes] : { std::pair<const char*, Bytes> { "empty", {} }, { "1 MB of noise", noise } })
    {
        SCOPED_TRACE (what);
        instance->loadComponent (bytes);
        EXPECT_TRUE (sameState (instance->saveComponent(), before));
        EXPECT_TRUE (Signals::identical (soundOf (audio, *instance), soundBefore));
    }
    HostObjects::StreamOptions failing;
    failing.failing = true;
    EXPECT_NE (instance->loadComponent (*before, failing), kResultOk);
    EXPECT_TRUE (sameState (instance->saveComponent(), before));
}

// Hosts set a state from a thread of their own while audio runs (a project's undo, a preset
// browser): the output stays clean and the last state set is what the plug-in then holds.
TEST_F (State, SetFromAnotherThreadWhileProcessing)
{
    auto instance = makeActive (44100.0, 256);
    ASSERT_NE (instance, nullptr);
    juce::Random random (77);
    std::vector<Bytes> states;
    for (int i = 0; i < 2; ++i)
    {
        setRandomly (*instance, audio, random);
        states.push_back (instance->saveComponent().value_or (Bytes()));
    }
    audio.run ([&]
               { instance->setProcessing (true); });

    std::atomic<bool> running { true }, clean { true };
    std::atomic<int> blocks { 0 };
    std::thread audioThread ([&]
                             {
                                 auto input = Signals::makeNoise (2, 256, 5);
                                 juce::AudioBuffer<float> output (2, 256);
                                 float* ins[] = { input.getWritePointer (0), input.getWritePointer (1) };
                                 float* outs[] = { output.getWritePointer (0), output.getWritePointer (1) };
                                 while (running)
                                 {
                                     Vst3Instance::Block block;
                                     block.inputs = ins;
                                     block.outputs = outs;
                                     block.frames = 256;
                                     instance->process (block);
                                     if (! Signals::onlyNormalSamples (output))
                                         clean = false;
                                     ++blocks;
                                 } });
    std::thread loader ([&]
                        {
                            for (int i = 0; i < 60; ++i)
                            {
                                instance->loadComponent (states[(size_t) i % 2]);
                                std::this_thread::sleep_for (std::chrono::milliseconds (2));
                            } });
    loader.join();
    running = false;
    audioThread.join();
    EXPECT_GT (blocks.load(), 10);
    EXPECT_TRUE (clean.load()) << "the output held NaN, infinity or subnormals";
    EXPECT_TRUE (sameState (instance->saveComponent(), states[1]));
}

// The controller takes the component's state as hosts hand it over (after a load, and on
// opening a project) and says so.
TEST_F (State, SetComponentStateAnswersOk)
{
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    for (const auto& chosen : Recorded::settings())
    {
        const auto recorded = Recorded::recordedState (chosen.name);
        auto stream = Vst3::Ref<HostObjects::MemoryStream>::adopt (new HostObjects::MemoryStream (recorded));
        EXPECT_EQ (instance->controller()->setComponentState (stream.get()), kResultOk) << chosen.name;
    }
}

// A host that set other values on the controller (a user's edits, the host's own automation
// lanes) and then loads a project: the component holds the state loaded, and the controller
// given it shows it.
TEST_F (State, ComponentStateWinsOverEarlierControllerValues)
{
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    for (const auto& chosen : Recorded::settings())
    {
        SCOPED_TRACE (chosen.name);
        for (const auto& info : instance->getInfos())
            instance->controller()->setParamNormalized (info.id, info.stepCount > 0 ? 1.0 - instance->controller()->getParamNormalized (info.id) : 0.5);
        const auto recorded = Recorded::recordedState (chosen.name);
        ASSERT_EQ (instance->loadComponent (recorded), kResultOk);
        EXPECT_TRUE (sameState (instance->saveComponent(), recorded));
        instance->syncController();
        const auto values = instance->controllerValues();
        for (const auto& [id, value] : Recorded::valuesOf (*instance, chosen))
            for (size_t i = 0; i < values.size(); ++i)
            {
                if (instance->getInfos()[i].id == id)
                {
                    EXPECT_NEAR (values[i], value, 1e-6) << Vst3::toUtf8 (instance->getInfos()[i].title);
                }
            }
    }
}

// The controller's own state (none today) saved and loaded, and a state that is none of its
// own, change no value and nothing the component holds.
TEST_F (State, ControllerStatesChangeNoValue)
{
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    const auto recorded = Recorded::recordedState ("extremes");
    ASSERT_EQ (instance->loadComponent (recorded), kResultOk);
    instance->syncController();
    const auto values = instance->controllerValues();

    Bytes own;
    if (instance->saveController (own) == kResultOk)
    {
        EXPECT_EQ (instance->loadController (own), kResultOk);
    }
    instance->loadController (Bytes (16, 0));
    instance->loadController ({});
    EXPECT_EQ (instance->controllerValues(), values);
    EXPECT_TRUE (sameState (instance->saveComponent(), recorded));
}
