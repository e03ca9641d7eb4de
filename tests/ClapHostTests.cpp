// Our own CLAP host loads the built .clap by path and checks what CLAP hosts see, against the
// VST3 of the same build where both formats must agree.
#include <gtest/gtest.h>

#include "ChildRun.h"
#include "ClapPluginInstance.h"
#include "FirstDifference.h"
#include "HostedPlugin.h"
#include "Sanitized.h"

#if JUCE_LINUX
#include "TemporaryHome.h"
#include "XErrorHandling.h"
#endif

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

#if JUCE_LINUX
#include <X11/Xlib.h>
#endif

namespace
{
using HostedPlugin::clapFile;

std::unique_ptr<ClapPluginInstance> loadClap()
{
    juce::String error;
    auto instance = ClapPluginInstance::load (clapFile(), HostedPlugin::hostName, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

// The messages a plug-in logs as misbehaviour (its own or the host's) or as errors.
juce::StringArray complaints (const ClapPluginInstance& instance)
{
    juce::StringArray found;
    for (const auto& line : instance.getLogMessages())
        for (const auto severity : { CLAP_LOG_ERROR, CLAP_LOG_FATAL, CLAP_LOG_HOST_MISBEHAVING, CLAP_LOG_PLUGIN_MISBEHAVING })
            if (line.startsWith ("severity " + juce::String ((int) severity) + ":"))
                found.add (line);
    return found;
}

/** The build's VST3, loaded by the framework's VST3 host, for comparisons. */
struct Vst3
{
    explicit Vst3 (double sampleRate = 44100.0, int blockSize = 512)
        : instance (HostedPlugin::createInstance (loader, sampleRate, blockSize))
    {
    }

    PluginLoader loader { HostedPlugin::vst3Bundle(), HostedPlugin::hostName };
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

juce::AudioProcessorParameter* findByName (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* p : instance.getParameters())
        if (p->getName (100) == name && p != instance.getBypassParameter())
            return p;
    return nullptr;
}

const juce::StringArray parameterNames { "Intensidad", "Apertura", "Bypass" };

// The VST3 component's own state bytes, out of the framework host's wrapping of them.
juce::MemoryBlock vst3ComponentState (juce::AudioPluginInstance& vst3)
{
    juce::MemoryBlock wrapped, state;
    vst3.getStateInformation (wrapped);
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (wrapped.getData(), (int) wrapped.getSize()))
        if (const auto* component = xml->getChildByName ("IComponent"))
            state.fromBase64Encoding (component->getAllSubText());
    return state;
}

void loadVst3ComponentState (juce::AudioPluginInstance& vst3, const juce::MemoryBlock& state)
{
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (state.toBase64Encoding());
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (xml, wrapped);
    vst3.setStateInformation (wrapped.getData(), (int) wrapped.getSize());
}

// Music-like stereo test input: two detuned tones with a little noise, different per channel.
juce::AudioBuffer<float> makeInput (int frames, double sampleRate)
{
    juce::AudioBuffer<float> audio (2, frames);
    juce::Random random (0x5eed);
    for (int i = 0; i < frames; ++i)
    {
        const auto t = (float) (i / sampleRate);
        audio.setSample (0, i, 0.4f * std::sin (juce::MathConstants<float>::twoPi * 330.0f * t) + 0.05f * (random.nextFloat() - 0.5f));
        audio.setSample (1, i, 0.3f * std::sin (juce::MathConstants<float>::twoPi * 441.0f * t + 0.5f) + 0.05f * (random.nextFloat() - 0.5f));
    }
    return audio;
}

/** Renders the input in blocks: setting() runs after prepareToPlay, process() renders each block. */
template <typename Process>
juce::AudioBuffer<float> render (juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& input, double sampleRate, int blockSize, const std::function<void()>& setting, Process&& process)
{
    instance.prepareToPlay (sampleRate, blockSize);
    setting();
    auto output = input;
    for (int start = 0, block = 0; start < output.getNumSamples(); start += blockSize, ++block)
    {
        juce::AudioBuffer<float> part (output.getArrayOfWritePointers(), 2, start, juce::jmin (blockSize, output.getNumSamples() - start));
        process (part, block);
    }
    instance.releaseResources();
    return output;
}

void setByText (juce::AudioPluginInstance& instance, const juce::String& name, const juce::String& text)
{
    auto* parameter = findByName (instance, name);
    ASSERT_NE (parameter, nullptr) << name;
    parameter->setValueNotifyingHost (parameter->getValueForText (text));
}

using TestAudio::firstDifference;
} // namespace

TEST (ClapHost, EntryAndFactoryShowTheProductIdentity)
{
    ASSERT_TRUE (clapFile().existsAsFile()) << clapFile().getFullPathName();

    // Twice: a host loads, closes and loads a plug-in again while scanning.
    for (int round = 0; round < 2; ++round)
    {
        auto clap = loadClap();
        ASSERT_NE (clap, nullptr);

        const auto& entry = clap->getEntry();
        EXPECT_TRUE (clap_version_is_compatible (entry.clap_version));
        EXPECT_EQ (entry.get_factory ("com.example.no-such-factory"), nullptr);

        const auto* factory = static_cast<const clap_plugin_factory*> (entry.get_factory (CLAP_PLUGIN_FACTORY_ID));
        ASSERT_NE (factory, nullptr);
        EXPECT_EQ (factory->get_plugin_count (factory), 1u);

        const auto& d = clap->getDescriptor();
        EXPECT_STREQ (d.id, "com.calvenro.qyxmarlune");
        EXPECT_STREQ (d.name, "Qyx Marlune");
        EXPECT_STREQ (d.vendor, "Calvenro");
        EXPECT_STREQ (d.version, "1.0.0");
        EXPECT_STREQ (d.url, "");
        EXPECT_TRUE (juce::String (d.description).startsWith ("Stereo widener: a short delay per channel")) << d.description;

        juce::StringArray features;
        for (auto* feature = d.features; *feature != nullptr; ++feature)
            features.add (*feature);
        EXPECT_EQ (features, juce::StringArray ({ "audio-effect", "stereo" }));

        // Another id gets no plug-in.
        const clap_host* noHost = nullptr;
        EXPECT_EQ (factory->create_plugin (factory, noHost, "com.calvenro.other"), nullptr);

        juce::PluginDescription description;
        clap->fillInPluginDescription (description);
        EXPECT_EQ (description.numInputChannels, 2);
        EXPECT_EQ (description.numOutputChannels, 2);
        EXPECT_EQ (complaints (*clap), juce::StringArray());
    }
}

TEST (ClapHost, AudioPortsOfferStereoAndMonoOnly)
{
    auto clap = loadClap();
    ASSERT_NE (clap, nullptr);
    const auto& plugin = clap->getPlugin();

    const auto* ports = clap->getExtension<clap_plugin_audio_ports> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (ports, nullptr);
    auto expectPorts = [&] (uint32_t channels, const char* type)
    {
        for (const auto isInput : { true, false })
        {
            ASSERT_EQ (ports->count (&plugin, isInput), 1u);
            clap_audio_port_info info {};
            ASSERT_TRUE (ports->get (&plugin, 0, isInput, &info));
            EXPECT_EQ (info.channel_count, channels);
            EXPECT_STREQ (info.port_type, type);
            EXPECT_EQ (info.flags & CLAP_AUDIO_PORT_IS_MAIN, (uint32_t) CLAP_AUDIO_PORT_IS_MAIN);
            EXPECT_NE (info.in_place_pair, CLAP_INVALID_ID);
        }
    };
    expectPorts (2, CLAP_PORT_STEREO);

    const auto* configs = clap->getExtension<clap_plugin_audio_ports_config> (CLAP_EXT_AUDIO_PORTS_CONFIG);
    ASSERT_NE (configs, nullptr);
    ASSERT_EQ (configs->count (&plugin), 2u);
    const std::pair<uint32_t, const char*> offered[] = { { 2, CLAP_PORT_STEREO }, { 1, CLAP_PORT_MONO } };
    for (uint32_t i = 0; i < 2; ++i)
    {
        clap_audio_ports_config config {};
        ASSERT_TRUE (configs->get (&plugin, i, &config));
        EXPECT_EQ (config.input_port_count, 1u);
        EXPECT_EQ (config.output_port_count, 1u);
        EXPECT_EQ (config.main_input_channel_count, offered[i].first);
        EXPECT_EQ (config.main_output_channel_count, offered[i].first);
        EXPECT_STREQ (config.main_input_port_type, offered[i].second);
        EXPECT_STREQ (config.main_output_port_type, offered[i].second);

        ASSERT_TRUE (configs->select (&plugin, config.id));
        expectPorts (offered[i].first, offered[i].second);
    }
    EXPECT_FALSE (configs->select (&plugin, 2));
    expectPorts (1, CLAP_PORT_MONO);

    // Asked port by port: the same two layouts, nothing else.
    const auto* configurable = clap->getExtension<clap_plugin_configurable_audio_ports> (CLAP_EXT_CONFIGURABLE_AUDIO_PORTS);
    ASSERT_NE (configurable, nullptr);
    struct Case
    {
        const char* name;
        uint32_t inChannels;
        const char* inType;
        uint32_t outChannels;
        const char* outType;
        uint32_t portIndex;
        bool accepted;
    };
    const Case cases[] = {
        { "stereo", 2, CLAP_PORT_STEREO, 2, CLAP_PORT_STEREO, 0, true },
        { "mono", 1, CLAP_PORT_MONO, 1, CLAP_PORT_MONO, 0, true },
        { "mono to stereo", 1, CLAP_PORT_MONO, 2, CLAP_PORT_STEREO, 0, false },
        { "stereo to mono", 2, CLAP_PORT_STEREO, 1, CLAP_PORT_MONO, 0, false },
        { "surround", 6, CLAP_PORT_SURROUND, 6, CLAP_PORT_SURROUND, 0, false },
        { "two channels called mono", 2, CLAP_PORT_MONO, 2, CLAP_PORT_MONO, 0, false },
        { "second port", 2, CLAP_PORT_STEREO, 2, CLAP_PORT_STEREO, 1, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const clap_audio_port_configuration_request requests[] = { { true, c.portIndex, c.inChannels, c.inType, nullptr },
                                                                   { false, c.portIndex, c.outChannels, c.outType, nullptr } };
        EXPECT_EQ (configurable->can_apply_configuration (&plugin, requests, 2), c.accepted);
        EXPECT_EQ (configurable->apply_configuration (&plugin, requests, 2), c.accepted);
        if (c.accepted)
            expectPorts (c.inChannels, c.inType);
    }
    EXPECT_EQ (complaints (*clap), juce::StringArray());
}

TEST (ClapHost, ParametersMatchTheVst3)
{
    auto clap = loadClap();
    ASSERT_NE (clap, nullptr);
    Vst3 vst3;
    ASSERT_NE (vst3.instance, nullptr);
    const auto& plugin = clap->getPlugin();
    const auto* params = clap->getExtension<clap_plugin_params> (CLAP_EXT_PARAMS);
    ASSERT_NE (params, nullptr);
    ASSERT_EQ (params->count (&plugin), 3u);

    // Hosts key automation and saved projects by these ids: they never change.
    struct Expected
    {
        const char* name;
        clap_id id;
        bool stepped;
    };
    const Expected expected[] = { { "Intensidad", 499324979u, false }, { "Apertura", 870472588u, false }, { "Bypass", 773352680u, true } };

    for (uint32_t i = 0; i < 3; ++i)
    {
        clap_param_info info {};
        ASSERT_TRUE (params->get_info (&plugin, i, &info));
        SCOPED_TRACE (info.name);
        EXPECT_STREQ (info.name, expected[i].name);
        EXPECT_EQ (info.id, expected[i].id);
        EXPECT_STREQ (info.module, "");
        EXPECT_EQ (info.min_value, 0.0);
        EXPECT_EQ (info.max_value, 1.0);
        EXPECT_EQ (info.default_value, 0.0);
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0, true);
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, expected[i].stepped);
        EXPECT_EQ (info.flags & (CLAP_PARAM_IS_READONLY | CLAP_PARAM_IS_HIDDEN | CLAP_PARAM_IS_MODULATABLE), 0u);

        double value = -1.0;
        ASSERT_TRUE (params->get_value (&plugin, info.id, &value));
        EXPECT_EQ (value, 0.0);

        // The VST3's parameter of the same name has the same id and the same texts both ways.
        auto* vst3Parameter = findByName (*vst3.instance, info.name);
        ASSERT_NE (vst3Parameter, nullptr);
        EXPECT_EQ (static_cast<juce::HostedAudioProcessorParameter*> (vst3Parameter)->getParameterID(), juce::String (info.id));

        for (const auto normalised : { 0.0, 0.1, 0.25, 0.5, 0.5555, 0.75, 0.999, 1.0 })
        {
            char text[CLAP_NAME_SIZE] {};
            ASSERT_TRUE (params->value_to_text (&plugin, info.id, normalised, text, sizeof (text)));
            EXPECT_EQ (juce::String (text), vst3Parameter->getText ((float) normalised, 64)) << normalised;
        }

        // Texts a user types: what says a value gives the VST3's value for it; what says none is
        // refused, so that the host keeps what the user had (the VST3 reads it as the lowest).
        const char* const meaningless[] = { "", "loud", "nan", "inf", "-", "." };
        for (const auto* typed : { "1", "10", "5.5", "7", "3.25", "0", "11", "-4", " 6 ", "1e3", "On", "Off", "", "loud", "nan", "inf", "-", "." })
        {
            const auto isWord = juce::String (typed) == "On" || juce::String (typed) == "Off";
            const auto saysNothing = std::any_of (std::begin (meaningless), std::end (meaningless), [&] (const char* t)
                                                  { return std::strcmp (t, typed) == 0; })
                                     || (isWord && ! expected[i].stepped);
            double fromText = -1.0;
            EXPECT_EQ (params->text_to_value (&plugin, info.id, typed, &fromText), ! saysNothing) << "'" << typed << "'";
            if (saysNothing)
            {
                EXPECT_EQ (fromText, -1.0) << "'" << typed << "'";
                continue;
            }
            EXPECT_EQ ((float) fromText, vst3Parameter->getValueForText (typed)) << "'" << typed << "'";
            EXPECT_TRUE (fromText >= 0.0 && fromText <= 1.0) << "'" << typed << "' gives " << fromText;
        }
    }

    // Anchors that users see on the knobs and switch.
    auto textOf = [&] (clap_id id, double value)
    {
        char text[CLAP_NAME_SIZE] {};
        params->value_to_text (&plugin, id, value, text, sizeof (text));
        return juce::String (text);
    };
    EXPECT_EQ (textOf (expected[0].id, 0.0), "1");
    EXPECT_EQ (textOf (expected[0].id, 0.5), "6"); // 5.5 rounds to even
    EXPECT_EQ (textOf (expected[1].id, 1.0), "10");
    EXPECT_EQ (textOf (expected[2].id, 0.0), "Off");
    EXPECT_EQ (textOf (expected[2].id, 1.0), "On");
    EXPECT_EQ (complaints (*clap), juce::StringArray());
}

TEST (ClapHost, StateRoundTripsAndCrossesToAndFromTheVst3)
{
    auto clap = loadClap();
    ASSERT_NE (clap, nullptr);
    Vst3 vst3;
    ASSERT_NE (vst3.instance, nullptr);

    auto setAll = [] (juce::AudioPluginInstance& instance, const char* intensity, const char* apertura, const char* bypass)
    {
        setByText (instance, "Intensidad", intensity);
        setByText (instance, "Apertura", apertura);
        setByText (instance, "Bypass", bypass);
    };
    auto texts = [] (juce::AudioPluginInstance& instance)
    {
        juce::StringArray shown;
        for (const auto& name : parameterNames)
            if (auto* p = findByName (instance, name))
                shown.add (p->getCurrentValueAsText());
        return shown.joinIntoString (" ");
    };

    // The CLAP's state is the processor's bytes; the VST3 appends the framework's own trailer
    // (its host-bypass switch) after the same bytes.
    setAll (*clap, "7", "2.5", "On");
    setAll (*vst3.instance, "7", "2.5", "On");
    juce::MemoryBlock clapState;
    ASSERT_TRUE (clap->saveState (clapState));
    const auto vst3State = vst3ComponentState (*vst3.instance);
    ASSERT_GT (clapState.getSize(), 8u);
    ASSERT_GT (vst3State.getSize(), clapState.getSize());
    EXPECT_EQ (std::memcmp (vst3State.getData(), clapState.getData(), clapState.getSize()), 0);
    EXPECT_TRUE (juce::String::fromUTF8 (static_cast<const char*> (vst3State.getData()) + vst3State.getSize() - 15, 15) == "JUCEPrivateData");

    // Round trip in the CLAP.
    setAll (*clap, "2", "9", "Off");
    ASSERT_TRUE (clap->loadState (clapState));
    EXPECT_EQ (texts (*clap), "7 2 On"); // 2.5 shows rounded to even

    // A VST3 state in the CLAP, and a CLAP state in the VST3.
    setAll (*vst3.instance, "4", "8", "Off");
    const auto otherVst3State = vst3ComponentState (*vst3.instance);
    ASSERT_TRUE (clap->loadState (otherVst3State));
    EXPECT_EQ (texts (*clap), "4 8 Off");
    loadVst3ComponentState (*vst3.instance, clapState);
    EXPECT_EQ (texts (*vst3.instance), "7 2 On");

    // Damaged or empty states change nothing, and the host is told they did not load.
    juce::MemoryBlock saved;
    ASSERT_TRUE (clap->saveState (saved));
    juce::MemoryBlock truncated (clapState.getData(), clapState.getSize() / 2), noise (300);
    juce::Random (7).fillBitsRandomly (noise.getData(), noise.getSize());
    for (const auto* damaged : { &truncated, &noise })
    {
        EXPECT_FALSE (clap->loadState (*damaged));
        EXPECT_EQ (texts (*clap), "4 8 Off");
    }
    EXPECT_FALSE (clap->loadState (juce::MemoryBlock()));
    juce::MemoryBlock after;
    ASSERT_TRUE (clap->saveState (after));
    EXPECT_EQ (after, saved);
    EXPECT_EQ (complaints (*clap), juce::StringArray());
}

// At each rate and block size the CLAP renders exactly what the VST3 renders, settings changed
// while it plays included.
TEST (ClapHost, RendersAsTheVst3AtCommonRatesAndBlockSizes)
{
    struct Case
    {
        double sampleRate;
        int blockSize;
    };
    const Case cases[] = { { 44100.0, 512 }, { 44100.0, 1 }, { 48000.0, 64 }, { 48000.0, 333 }, { 96000.0, 4096 }, { 96000.0, 17 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, blocks of " + juce::String (c.blockSize));
        auto clap = loadClap();
        ASSERT_NE (clap, nullptr);
        Vst3 vst3 (c.sampleRate, c.blockSize);
        ASSERT_NE (vst3.instance, nullptr);

        const auto input = makeInput ((int) (c.sampleRate * 0.3), c.sampleRate);
        const auto changeAt = (int) (c.sampleRate * 0.15) / c.blockSize;
        auto renderThrough = [&] (juce::AudioPluginInstance& instance)
        {
            juce::MidiBuffer midi;
            return render (
                instance,
                input,
                c.sampleRate,
                c.blockSize,
                [&]
                { setByText (instance, "Intensidad", "8"); setByText (instance, "Apertura", "10"); },
                [&] (juce::AudioBuffer<float>& block, int index)
                {
                    if (index == changeAt)
                        setByText (instance, "Intensidad", "3.7");
                    instance.processBlock (block, midi);
                });
        };
        const auto fromClap = renderThrough (*clap);
        const auto fromVst3 = renderThrough (*vst3.instance);
        EXPECT_EQ (firstDifference (fromClap, fromVst3), -1);
        EXPECT_NE (firstDifference (fromClap, input), -1);

        // The tail the plug-in reports, activated at this rate.
        clap->prepareToPlay (c.sampleRate, c.blockSize);
        const auto* tail = clap->getExtension<clap_plugin_tail> (CLAP_EXT_TAIL);
        ASSERT_NE (tail, nullptr);
        EXPECT_EQ (tail->get (&clap->getPlugin()), (uint32_t) juce::roundToInt (c.sampleRate * 0.05));
        const auto* latency = clap->getExtension<clap_plugin_latency> (CLAP_EXT_LATENCY);
        ASSERT_NE (latency, nullptr);
        EXPECT_EQ (latency->get (&clap->getPlugin()), 0u);
        clap->releaseResources();
        EXPECT_EQ (complaints (*clap), juce::StringArray());
    }
}

// A host sends automation as value events at frames inside a block. Both wrappers apply a block's
// values at its start, the last one of each parameter winning (the framework's VST3 wrapper
// takes the last point of a block's automation curve), and the plug-in's own gain ramps
// (20 ms, side share 50 ms) smooth the change: tolerance zero against the VST3 given, per
// block, the last value of the block.
TEST (ClapHost, ValueEventsInsideABlockActAsTheVst3sAutomation)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 480;
    auto clap = loadClap();
    ASSERT_NE (clap, nullptr);
    Vst3 vst3 (sampleRate, blockSize);
    ASSERT_NE (vst3.instance, nullptr);

    const auto intensity = ClapPluginInstance::getClapId (*findByName (*clap, "Intensidad"));
    const auto apertura = ClapPluginInstance::getClapId (*findByName (*clap, "Apertura"));

    // Block index -> events: a sweep in several steps inside one block, a single late change, and
    // a jump of the side share.
    std::map<int, std::vector<ClapPluginInstance::ParameterEvent>> automation {
        { 5, { { 10, intensity, 0.2 }, { 200, intensity, 0.5 }, { 479, intensity, 0.9 } } },
        { 12, { { 300, apertura, 0.1 } } },
        { 20, { { 0, intensity, 0.0 }, { 1, apertura, 1.0 } } },
    };

    const auto input = makeInput (blockSize * 40, sampleRate);
    const auto fromClap = render (
        *clap,
        input,
        sampleRate,
        blockSize,
        [] {},
        [&] (juce::AudioBuffer<float>& block, int index)
        {
            const auto found = automation.find (index);
            EXPECT_EQ (clap->process (block, found != automation.end() ? found->second : std::vector<ClapPluginInstance::ParameterEvent> {}),
                       CLAP_PROCESS_CONTINUE);
        });

    juce::MidiBuffer midi;
    const auto fromVst3 = render (
        *vst3.instance,
        input,
        sampleRate,
        blockSize,
        [] {},
        [&] (juce::AudioBuffer<float>& block, int index)
        {
            if (const auto found = automation.find (index); found != automation.end())
                for (const auto& event : found->second)
                    findByName (*vst3.instance, event.id == intensity ? "Intensidad" : "Apertura")->setValueNotifyingHost ((float) event.value);
            vst3.instance->processBlock (block, midi);
        });

    EXPECT_EQ (firstDifference (fromClap, fromVst3), -1);

    // Without the events the sound changes from the first frame of block 5 on, not before.
    auto unchanged = loadClap();
    ASSERT_NE (unchanged, nullptr);
    const auto steady = render (
        *unchanged,
        input,
        sampleRate,
        blockSize,
        [] {},
        [&] (juce::AudioBuffer<float>& block, int)
        { unchanged->process (block, {}); });
    EXPECT_EQ (firstDifference (fromClap, steady), 5 * blockSize);

    // The change ramps in over the plug-in's 20 ms instead of jumping: the first frames differ a little.
    const auto jump = std::abs (fromClap.getSample (0, 5 * blockSize) - steady.getSample (0, 5 * blockSize));
    const auto later = std::abs (fromClap.getSample (0, 5 * blockSize + 900) - steady.getSample (0, 5 * blockSize + 900));
    EXPECT_LT (jump, 0.01f);
    EXPECT_GT (later, jump);

    double value = -1.0;
    clap->getExtension<clap_plugin_params> (CLAP_EXT_PARAMS)->get_value (&clap->getPlugin(), apertura, &value);
    EXPECT_EQ (value, 1.0);
    EXPECT_EQ (complaints (*clap), juce::StringArray());
}

#if JUCE_LINUX
// The editor in an X11 window of ours, on the virtual display the tests run on.
TEST (ClapHost, EditorOpensInAnX11WindowWithinItsLimits)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no X display";
    XErrorHandling::ignoreErrors();

    // The editor's update check reads a fresh cached answer in a home of the test's own: no
    // network, and the user's cache stays as it is.
    const TemporaryHome home;
    ASSERT_TRUE (home.isReady());
    ASSERT_TRUE (TemporaryHome::writeFreshCache (false, "https://calvenro.com/descargas/qyx-marlune"));
    const auto cached = TemporaryHome::getCacheFile().loadFileAsString();

    auto clap = loadClap();
    ASSERT_NE (clap, nullptr);
    const auto& plugin = clap->getPlugin();
    const auto* gui = clap->getExtension<clap_plugin_gui> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    EXPECT_TRUE (gui->is_api_supported (&plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->is_api_supported (&plugin, CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE (gui->is_api_supported (&plugin, CLAP_WINDOW_API_WAYLAND, false));

    const auto parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 2700, 1400, 0, 0, 0);
    XMapWindow (display, parent);
    XSync (display, False);

    ASSERT_TRUE (gui->create (&plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->create (&plugin, CLAP_WINDOW_API_X11, false)); // one editor at a time
    // The framework reads the display's scale from the system: the host's is not applied.
    EXPECT_FALSE (gui->set_scale (&plugin, 2.0));
    EXPECT_TRUE (gui->can_resize (&plugin));

    clap_gui_resize_hints hints {};
    ASSERT_TRUE (gui->get_resize_hints (&plugin, &hints));
    EXPECT_TRUE (hints.can_resize_horizontally && hints.can_resize_vertically && hints.preserve_aspect_ratio);
    EXPECT_EQ (hints.aspect_ratio_width, 2u);
    EXPECT_EQ (hints.aspect_ratio_height, 1u);

    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (&plugin, &width, &height));
    EXPECT_EQ (width, 500u);
    EXPECT_EQ (height, 250u);

    clap_window window {};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent;
    ASSERT_TRUE (gui->set_parent (&plugin, &window));
    EXPECT_TRUE (gui->show (&plugin));

    // What the host's frame asks for is brought within 264 x 132 .. 2640 x 1320 at 2:1.
    struct Case
    {
        uint32_t askedWidth, askedHeight, width, height;
    };
    const Case cases[] = { { 10000, 10000, 2640, 1320 }, { 2640, 1320, 2640, 1320 }, { 10, 10, 264, 132 }, { 264, 132, 264, 132 }, { 1000, 300, 600, 300 } };

    // The editor's own X window, a child of ours, at the size the plug-in reports.
    auto childSize = [&]
    {
        for (int i = 0; i < 200; ++i)
        {
            clap->runMainThreadWork();
            XSync (display, False);
            Window root = 0, parentOfChildren = 0, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree (display, parent, &root, &parentOfChildren, &children, &count) != 0 && count > 0)
            {
                XWindowAttributes attributes {};
                XGetWindowAttributes (display, children[0], &attributes);
                XFree (children);
                if ((uint32_t) attributes.width == width && (uint32_t) attributes.height == height)
                    return std::make_pair (attributes.width, attributes.height);
            }
            juce::Thread::sleep (10);
        }
        return std::make_pair (-1, -1);
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.askedWidth) + " x " + juce::String (c.askedHeight));
        width = c.askedWidth;
        height = c.askedHeight;
        ASSERT_TRUE (gui->adjust_size (&plugin, &width, &height));
        EXPECT_EQ (width, c.width);
        EXPECT_EQ (height, c.height);
        ASSERT_TRUE (gui->set_size (&plugin, width, height));
        ASSERT_TRUE (gui->get_size (&plugin, &width, &height));
        EXPECT_EQ (width, c.width);
        EXPECT_EQ (height, c.height);
        EXPECT_EQ (childSize(), std::make_pair ((int) c.width, (int) c.height));
    }

    EXPECT_TRUE (gui->hide (&plugin));
    EXPECT_TRUE (gui->show (&plugin));
    gui->destroy (&plugin);
    clap->runMainThreadWork();
    XDestroyWindow (display, parent);
    XCloseDisplay (display);
    EXPECT_EQ (TemporaryHome::getCacheFile().loadFileAsString(), cached);
    EXPECT_EQ (complaints (*clap), juce::StringArray());
}
#endif

#if JUCE_LINUX
// A click on the editor's Bypass button, as a user makes it, reaches the host as one gesture
// around the new value, and the value the host then reads is the new one.
TEST (ClapHost, EditorChangesReachTheHostAsAGesture)
{
#if defined(MARLUNE_TESTS_SANITIZED)
    // The instrumented editor missed the synthetic click now and then (once in 20 s of waiting
    // under AddressSanitizer): the release build's run of this test is the one relied on.
    GTEST_SKIP() << "synthetic input is not reliable in sanitizer builds";
#else
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no X display";
    if (ChildRun::run ({ "xdotool", "version" }).exitCode != 0)
        GTEST_SKIP() << "no xdotool";
    XErrorHandling::ignoreErrors();

    const TemporaryHome home;
    ASSERT_TRUE (home.isReady());
    ASSERT_TRUE (TemporaryHome::writeFreshCache (false, "https://calvenro.com/descargas/qyx-marlune"));

    auto clap = loadClap();
    ASSERT_NE (clap, nullptr);
    const auto& plugin = clap->getPlugin();
    const auto* gui = clap->getExtension<clap_plugin_gui> (CLAP_EXT_GUI);
    const auto* params = clap->getExtension<clap_plugin_params> (CLAP_EXT_PARAMS);
    ASSERT_NE (gui, nullptr);
    ASSERT_NE (params, nullptr);

    const auto parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 500, 250, 0, 0, 0);
    XMapWindow (display, parent);
    XSync (display, False);
    clap_window window {};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent;
    ASSERT_TRUE (gui->create (&plugin, CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE (gui->set_parent (&plugin, &window));
    ASSERT_TRUE (gui->show (&plugin));

    // What the plug-in sends the host in flushes, collected.
    struct Collected
    {
        std::vector<std::pair<uint16_t, double>> events;
        clap_id bypass = 773352680u;
    } collected;
    const clap_output_events out { &collected, [] (const clap_output_events* list, const clap_event_header* header)
                                   {
                                       auto& c = *static_cast<Collected*> (list->ctx);
                                       if (header->type == CLAP_EVENT_PARAM_VALUE && reinterpret_cast<const clap_event_param_value*> (header)->param_id == c.bypass)
                                           c.events.emplace_back (header->type, reinterpret_cast<const clap_event_param_value*> (header)->value);
                                       else if ((header->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || header->type == CLAP_EVENT_PARAM_GESTURE_END)
                                                && reinterpret_cast<const clap_event_param_gesture*> (header)->param_id == c.bypass)
                                           c.events.emplace_back (header->type, 0.0);
                                       return true;
                                   } };
    const clap_input_events none { nullptr, [] (const clap_input_events*) -> uint32_t
                                   { return 0; },
                                   [] (const clap_input_events*, uint32_t) -> const clap_event_header*
                                   { return nullptr; } };

    // The host's main loop, until done() or the time is up (instrumented builds are slow).
    auto runUntil = [&] (const std::function<bool()>& done, int ms)
    {
        for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms; juce::Time::getMillisecondCounter() < end;)
        {
            clap->runMainThreadWork();
            XSync (display, False);
            if (done())
                return true;
            juce::Thread::sleep (5);
        }
        return false;
    };
    auto runFor = [&] (int ms)
    { runUntil ([]
                { return false; },
                ms); };
    auto editorShown = [&]
    {
        Window root = 0, parentOfChildren = 0, *children = nullptr;
        unsigned int count = 0;
        auto viewable = false;
        if (XQueryTree (display, parent, &root, &parentOfChildren, &children, &count) != 0 && count > 0)
        {
            XWindowAttributes attributes {};
            viewable = XGetWindowAttributes (display, children[0], &attributes) != 0 && attributes.map_state == IsViewable;
        }
        if (children != nullptr)
            XFree (children);
        return viewable;
    };
    ASSERT_TRUE (runUntil (editorShown, 20000));
    runFor (300); // painted

    // As a user does it: the pointer comes to the Bypass button's middle ((660, 444) of the
    // panel's 1320 x 660, at 500 x 250), presses and lets go, each step seen by the editor.
    for (const auto& step : { juce::StringArray { "mousemove", "--sync", "100", "60" },
                              juce::StringArray { "mousemove", "--sync", "250", "168" },
                              juce::StringArray { "mousedown", "1" },
                              juce::StringArray { "mouseup", "1" } })
    {
        auto command = step;
        command.insert (0, "xdotool");
        const auto done = ChildRun::run (command);
        ASSERT_EQ (done.exitCode, 0) << command.joinIntoString (" ") << ": " << done.output;
        runFor (150);
    }
    auto bypassed = [&]
    {
        double now = 0.0;
        return params->get_value (&plugin, collected.bypass, &now) && now == 1.0;
    };
    runUntil (bypassed, 20000);
    params->flush (&plugin, &none, &out);

    const std::vector<std::pair<uint16_t, double>> expected { { CLAP_EVENT_PARAM_GESTURE_BEGIN, 0.0 },
                                                              { CLAP_EVENT_PARAM_VALUE, 1.0 },
                                                              { CLAP_EVENT_PARAM_GESTURE_END, 0.0 } };
    EXPECT_EQ (collected.events, expected) << collected.events.size() << " events";
    double value = -1.0;
    ASSERT_TRUE (params->get_value (&plugin, collected.bypass, &value));
    EXPECT_EQ (value, 1.0);

    // Told once: the next flush has nothing new, and a value the host sets is not echoed back.
    collected.events.clear();
    params->flush (&plugin, &none, &out);
    EXPECT_TRUE (collected.events.empty());
    clap_event_param_value fromHost {};
    fromHost.header = { sizeof (fromHost), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
    fromHost.param_id = collected.bypass;
    fromHost.note_id = fromHost.port_index = fromHost.channel = fromHost.key = -1;
    fromHost.value = 0.0;
    const clap_input_events oneValue { &fromHost, [] (const clap_input_events*) -> uint32_t
                                       { return 1; },
                                       [] (const clap_input_events* list, uint32_t) -> const clap_event_header*
                                       { return &static_cast<const clap_event_param_value*> (list->ctx)->header; } };
    params->flush (&plugin, &oneValue, &out);
    runFor (100);
    params->flush (&plugin, &none, &out);
    EXPECT_TRUE (collected.events.empty());
    ASSERT_TRUE (params->get_value (&plugin, collected.bypass, &value));
    EXPECT_EQ (value, 0.0);

    gui->destroy (&plugin);
    clap->runMainThreadWork();
    XDestroyWindow (display, parent);
    XCloseDisplay (display);
    EXPECT_EQ (complaints (*clap), juce::StringArray());
#endif
}
#endif
