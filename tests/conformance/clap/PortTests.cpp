// Audio ports as hosts set them up: every configuration offered, the layouts hosts ask for port
// by port, and no change while active.
#include "ClapTest.h"
#include "Signals.h"

#include <cstring>

namespace
{
// Changes an instance's ports in the ways a host can and compares what the instance then reports
// with the layout each request should have left. The tests ask for changes through
// clap.audio-ports-config or clap.configurable-audio-ports and read the result back through
// clap.audio-ports, so the extensions have to agree with each other. For that, portsOf reduces the
// reported ports to a value that can be compared and printed, and layoutOf builds the mono or
// stereo value expected. Ports may change only while the instance is inactive, so each successful
// change comes before activate or after deactivate.
class Ports : public ClapTest
{
};

// Types are held as std::string so that they compare by content and not by the plug-in's pointers.
// A default layout, all zeros and empty types, is what portsOf returns without clap.audio-ports,
// and it equals no result of layoutOf, which has one port each way.
struct PortLayout
{
    uint32_t inputs = 0, outputs = 0, inChannels = 0, outChannels = 0;
    std::string inType, outType;

    bool operator== (const PortLayout& other) const
    {
        return inputs == other.inputs && outputs == other.outputs && inChannels == other.inChannels && outChannels == other.outChannels
               && inType == other.inType && outType == other.outType;
    }
};

// GoogleTest picks this up to print both sides of a failed EXPECT_EQ; without it they would appear
// as raw bytes. Stereo prints as "1 in (2 stereo), 1 out (2 stereo)".
std::ostream& operator<< (std::ostream& out, const PortLayout& layout)
{
    return out << layout.inputs << " in (" << layout.inChannels << " " << layout.inType << "), " << layout.outputs << " out (" << layout.outChannels << " " << layout.outType << ")";
}

// The ports as clap.audio-ports shows them, checked for what every port must have.
PortLayout portsOf (const ClapInstance& instance)
{
    PortLayout layout;
    const auto* ports = instance.audioPorts();
    if (ports == nullptr)
        return layout;
    layout.inputs = ports->count (&instance.get(), true);
    layout.outputs = ports->count (&instance.get(), false);
    // Only port 0 of each direction is looked at; further ports show in the counts alone. When get
    // fails, that side keeps 0 channels and an empty type, and the caller's comparison reports it.
    for (const auto isInput : { true, false })
    {
        clap_audio_port_info info {};
        if (! ports->get (&instance.get(), 0, isInput, &info))
            continue;
        // These are EXPECT and not ASSERT because a fatal assertion returns without a value, which
        // a function returning a layout cannot do.
        EXPECT_NE (info.flags & CLAP_AUDIO_PORT_IS_MAIN, 0u);
        EXPECT_GT (std::strlen (info.name), 0u);
        // A valid pair id names the port of the other direction that may share this port's buffer,
        // which is what lets a host process in place.
        EXPECT_NE (info.in_place_pair, CLAP_INVALID_ID);
        (isInput ? layout.inChannels : layout.outChannels) = info.channel_count;
        (isInput ? layout.inType : layout.outType) = info.port_type != nullptr ? info.port_type : "";
    }
    return layout;
}

// Meant for 1 or 2 channels: any count but 1 is typed as stereo, so 6 would give six channels
// under the stereo type.
PortLayout layoutOf (uint32_t channels)
{
    const std::string type = channels == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
    return { 1, 1, channels, channels, type, type };
}
} // namespace

// Each configuration the plug-in lists, selected, shows as its ports and processes audio.
TEST_F (Ports, EveryConfigurationIsSelectedAndProcessed)
{
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    const auto* configs = instance->extension<clap_plugin_audio_ports_config> (CLAP_EXT_AUDIO_PORTS_CONFIG);
    ASSERT_NE (configs, nullptr);
    // Read once and used twice: as the bound of the loop and, after it, as the first index that
    // must be refused.
    const auto count = configs->count (&instance->get());
    ASSERT_GE (count, 1u);
    EXPECT_EQ (portsOf (*instance), layoutOf (2)) << "stereo by default";

    for (uint32_t i = 0; i < count; ++i)
    {
        clap_audio_ports_config config {};
        ASSERT_TRUE (configs->get (&instance->get(), i, &config));
        SCOPED_TRACE (config.name);
        EXPECT_GT (std::strlen (config.name), 0u);
        // The main channel counts and types used below mean something only when both main ports
        // exist, so the test stops here without them.
        ASSERT_TRUE (config.has_main_input && config.has_main_output);
        ASSERT_TRUE (configs->select (&instance->get(), config.id));
        // A null type becomes an empty string, as in portsOf, so the two sides stay comparable;
        // building a std::string from a null pointer would be undefined.
        const PortLayout expected { config.input_port_count, config.output_port_count, config.main_input_channel_count, config.main_output_channel_count, config.main_input_port_type != nullptr ? config.main_input_port_type : "", config.main_output_port_type != nullptr ? config.main_output_port_type : "" };
        EXPECT_EQ (portsOf (*instance), expected);

        // Activation comes after select and is undone at the end of the turn, because the next
        // select needs an inactive instance. The noise has as many channels as the selected
        // output, and its 9600 frames make 20 blocks of 480.
        ASSERT_TRUE (instance->activate (48000.0, 1, 480));
        const auto rendered = render (*instance, Signals::makeNoise ((int) config.main_output_channel_count, 9600, 51), { 480 });
        EXPECT_TRUE (Signals::onlyNormalSamples (rendered.audio));
        instance->deactivate();
    }
    // Indexes end at count - 1: with two configurations 0 and 1 are answered, and 2 is asked for
    // here.
    clap_audio_ports_config beyond {};
    EXPECT_FALSE (configs->get (&instance->get(), count, &beyond));
}

// clap.configurable-audio-ports under both ids hosts ask by: exactly mono and stereo, named by
// type. A request without a type (arbitrary audio of so many channels) says nothing of a stereo
// pair, and a widener has nothing to widen in it.
TEST_F (Ports, ConfigurationRequestsTypedAndUntyped)
{
    // Each id gets an instance of its own, so both runs begin from the stereo default and not from
    // what the other run left.
    for (const auto* extensionId : { CLAP_EXT_CONFIGURABLE_AUDIO_PORTS, CLAP_EXT_CONFIGURABLE_AUDIO_PORTS_COMPAT })
    {
        SCOPED_TRACE (extensionId);
        auto instance = makeInstance();
        ASSERT_NE (instance, nullptr);
        const auto* configurable = instance->extension<clap_plugin_configurable_audio_ports> (extensionId);
        ASSERT_NE (configurable, nullptr);

        // One port index serves both the input and the output request. The accepted flag is the
        // answer expected of both calls and also decides whether the expected layout moves on.
        struct Case
        {
            const char* name;
            uint32_t inChannels;
            const char* inType;
            uint32_t outChannels;
            const char* outType;
            uint32_t port;
            bool accepted;
        };
        // The order matters. Mono comes first because it differs from the default, then stereo is
        // restored, so the refused cases after it and the single-port request below all start from
        // stereo.
        const Case cases[] = {
            { "mono", 1, CLAP_PORT_MONO, 1, CLAP_PORT_MONO, 0, true },
            { "stereo", 2, CLAP_PORT_STEREO, 2, CLAP_PORT_STEREO, 0, true },
            { "untyped 2", 2, nullptr, 2, nullptr, 0, false },
            { "untyped 1", 1, nullptr, 1, nullptr, 0, false },
            { "empty type 2", 2, "", 2, "", 0, false },
            { "mono to stereo", 1, CLAP_PORT_MONO, 2, CLAP_PORT_STEREO, 0, false },
            { "stereo typed as mono", 2, CLAP_PORT_MONO, 2, CLAP_PORT_MONO, 0, false },
            { "surround 6", 6, CLAP_PORT_SURROUND, 6, CLAP_PORT_SURROUND, 0, false },
            { "surround 2", 2, CLAP_PORT_SURROUND, 2, CLAP_PORT_SURROUND, 0, false },
            { "no channels", 0, CLAP_PORT_STEREO, 0, CLAP_PORT_STEREO, 0, false },
            { "second port", 2, CLAP_PORT_STEREO, 2, CLAP_PORT_STEREO, 1, false },
        };
        // Carried from case to case: stereo at first, mono after the first case, stereo after the
        // second, then unchanged through the refusals.
        auto expected = layoutOf (2);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            // Input and output travel in one call, since a change of either side alone would pass
            // through a mixed layout. The last field holds details of the port type, which mono
            // and stereo do not have.
            const clap_audio_port_configuration_request requests[] = { { true, c.port, c.inChannels, c.inType, nullptr },
                                                                       { false, c.port, c.outChannels, c.outType, nullptr } };
            // The question comes before the attempt and must give the same answer. For a refused
            // case the ports are compared after both calls, so a change made by either would show.
            EXPECT_EQ (configurable->can_apply_configuration (&instance->get(), requests, 2), c.accepted);
            EXPECT_EQ (configurable->apply_configuration (&instance->get(), requests, 2), c.accepted);
            if (c.accepted)
                expected = layoutOf (c.inChannels);
            EXPECT_EQ (portsOf (*instance), expected) << "refused requests leave the ports as they were";
        }

        // One port asked for alone keeps the other as it is: mono in, stereo out, refused.
        ASSERT_EQ (portsOf (*instance), layoutOf (2));
        const clap_audio_port_configuration_request inputOnly { true, 0, 1, CLAP_PORT_MONO, nullptr };
        EXPECT_FALSE (configurable->can_apply_configuration (&instance->get(), &inputOnly, 1));
        EXPECT_FALSE (configurable->apply_configuration (&instance->get(), &inputOnly, 1));
        EXPECT_EQ (portsOf (*instance), layoutOf (2));
    }
}

// While active the ports stay as activated: a host that asks anyway is refused.
TEST_F (Ports, NoChangeWhileActive)
{
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    // The host misbehaves here; the plug-in may say so.
    allowLogged (CLAP_LOG_HOST_MISBEHAVING);
    ASSERT_TRUE (instance->activate (48000.0, 1, 480));

    const auto* configs = instance->extension<clap_plugin_audio_ports_config> (CLAP_EXT_AUDIO_PORTS_CONFIG);
    const auto* configurable = instance->extension<clap_plugin_configurable_audio_ports> (CLAP_EXT_CONFIGURABLE_AUDIO_PORTS);
    ASSERT_NE (configs, nullptr);
    ASSERT_NE (configurable, nullptr);

    // Each listed configuration is tried, so selecting one that matches the current ports is
    // refused as well.
    for (uint32_t i = 0; i < configs->count (&instance->get()); ++i)
    {
        clap_audio_ports_config config {};
        ASSERT_TRUE (configs->get (&instance->get(), i, &config));
        EXPECT_FALSE (configs->select (&instance->get(), config.id)) << config.name;
    }
    // Mono differs from the stereo in place, so a request applied by mistake would show in
    // portsOf. The same array is accepted after deactivate, which proves that the active state and
    // not the request caused the refusal.
    const clap_audio_port_configuration_request mono[] = { { true, 0, 1, CLAP_PORT_MONO, nullptr }, { false, 0, 1, CLAP_PORT_MONO, nullptr } };
    EXPECT_FALSE (configurable->can_apply_configuration (&instance->get(), mono, 2));
    EXPECT_FALSE (configurable->apply_configuration (&instance->get(), mono, 2));
    EXPECT_EQ (portsOf (*instance), layoutOf (2));

    // Two channels still go through after the refusals, in ten blocks of 480, so the refused calls
    // did not disturb the running instance.
    const auto rendered = render (*instance, Signals::makeNoise (2, 4800, 53), { 480 });
    EXPECT_TRUE (Signals::onlyNormalSamples (rendered.audio));

    // Once inactive again the same request is taken.
    instance->deactivate();
    EXPECT_TRUE (configurable->apply_configuration (&instance->get(), mono, 2));
    EXPECT_EQ (portsOf (*instance), layoutOf (1));
}
