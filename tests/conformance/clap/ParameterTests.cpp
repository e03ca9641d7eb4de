// The parameters through clap.params and value events, as a host automates and shows them.
#include "ClapTest.h"
#include "Signals.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
class Parameters : public ClapTest
{
};

constexpr auto intensidad = ClapInstance::intensidad;
constexpr auto apertura = ClapInstance::apertura;
constexpr auto bypass = ClapInstance::bypass;

std::string textOf (const ClapInstance& instance, clap_id id, double value)
{
    char text[CLAP_NAME_SIZE] {};
    if (! instance.params()->value_to_text (&instance.get(), id, value, text, sizeof (text)))
        return "(false)";
    return text;
}

std::optional<double> valueOf (const ClapInstance& instance, clap_id id, const std::string& text)
{
    double value = -1.0;
    if (! instance.params()->text_to_value (&instance.get(), id, text.c_str(), &value))
        return std::nullopt;
    return value;
}
} // namespace

TEST_F (Parameters, EveryParameterStartsAtItsDefault)
{
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    const auto infos = instance->getInfos();
    ASSERT_EQ (infos.size(), 3u);

    const std::pair<clap_id, const char*> expected[] = { { intensidad, "Intensidad" }, { apertura, "Apertura" }, { bypass, "Bypass" } };
    for (size_t i = 0; i < infos.size(); ++i)
    {
        const auto& info = infos[i];
        SCOPED_TRACE (info.name);
        EXPECT_EQ (info.id, expected[i].first);
        EXPECT_STREQ (info.name, expected[i].second);
        EXPECT_LE (info.min_value, info.default_value);
        EXPECT_LE (info.default_value, info.max_value);
        EXPECT_LT (info.min_value, info.max_value);
        EXPECT_EQ (instance->getValue (info.id), info.default_value);
    }

    // Still so once active and after audio has run.
    ASSERT_TRUE (instance->activate (48000.0, 1, 512));
    render (*instance, Signals::makeNoise (2, 4800, 5), { 512 });
    instance->deactivate();
    for (const auto& info : infos)
        EXPECT_EQ (instance->getValue (info.id), info.default_value) << info.name;
}

TEST_F (Parameters, ValuesAtTheBoundsAndBeyondThem)
{
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->activate (48000.0, 1, 480));
    const auto noise = Signals::makeNoise (2, 48000, 7);

    for (const auto& info : instance->getInfos())
    {
        SCOPED_TRACE (info.name);
        for (const auto value : { info.min_value, info.max_value })
        {
            SCOPED_TRACE (value);
            const auto rendered = render (*instance, noise, { 480 }, [&] (int block, InputEvents& events)
                                          {
                                              if (block == 0)
                                                  events.value (0, info.id, value); });
            EXPECT_TRUE (Signals::onlyNormalSamples (rendered.audio));
            EXPECT_EQ (instance->getValue (info.id), value);
            const auto shown = textOf (*instance, info.id, value);
            EXPECT_EQ (valueOf (*instance, info.id, shown), std::optional<double> (value)) << shown;
        }

        // Out of range and not numbers: the output stays clean and the value within the range.
        for (const auto value : { info.min_value - 1.0, info.max_value + 1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() })
        {
            SCOPED_TRACE (value);
            const auto rendered = render (*instance, noise, { 480 }, [&] (int block, InputEvents& events)
                                          {
                                              if (block == 0)
                                                  events.value (0, info.id, value); });
            EXPECT_TRUE (Signals::onlyNormalSamples (rendered.audio));
            const auto now = instance->getValue (info.id);
            EXPECT_TRUE (now >= info.min_value && now <= info.max_value) << now;
        }
    }
}

// Value to text to value to text gives the text again, for random values of every parameter.
TEST_F (Parameters, RandomValuesAndTheirTextsBothWays)
{
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    juce::Random random (0x7e57);

    for (const auto& info : instance->getInfos())
    {
        SCOPED_TRACE (info.name);
        const auto stepped = (info.flags & CLAP_PARAM_IS_STEPPED) != 0;
        for (int i = 0; i < 100; ++i)
        {
            const auto span = info.max_value - info.min_value;
            const auto value = stepped ? std::round (info.min_value + random.nextInt ((int) span + 1)) : info.min_value + random.nextDouble() * span;
            SCOPED_TRACE (value);
            const auto shown = textOf (*instance, info.id, value);
            ASSERT_NE (shown, "(false)");
            const auto back = valueOf (*instance, info.id, shown);
            ASSERT_TRUE (back.has_value()) << "'" << shown << "' is not read back";
            EXPECT_TRUE (*back >= info.min_value && *back <= info.max_value) << *back;
            EXPECT_EQ (textOf (*instance, info.id, *back), shown);
            if (stepped)
            {
                EXPECT_EQ (*back, value);
            }

            // The value set by a host is the value the plug-in then holds, to its own resolution.
            setInactive (*instance, info.id, value);
            EXPECT_NEAR (instance->getValue (info.id), value, 1.0e-3 * span);
        }
    }
}

// Value events of another event space are someone else's: applied, they would move the knobs.
// Core events the plug-in has no use for (notes, MIDI, gestures, unknown parameters) change
// nothing either.
TEST_F (Parameters, EventsOfOtherSpacesAndKindsChangeNothing)
{
    auto changed = makeActive (48000.0, 480);
    auto reference = makeActive (48000.0, 480);
    ASSERT_NE (changed, nullptr);
    ASSERT_NE (reference, nullptr);
    const auto noise = Signals::makeNoise (2, 48000, 11);

    InputEvents::ValueTarget foreign;
    foreign.space = 0x2a;
    const auto withEvents = render (*changed, noise, { 480 }, [&] (int block, InputEvents& events)
                                    {
                                        events.value (0, intensidad, 1.0, foreign).value (10, bypass, 1.0, foreign);
                                        events.note (20, block % 2 == 0, 60).midi (30, 0xb0, 7, 100).gesture (40, apertura, true).gesture (41, apertura, false);
                                        events.value (50, 12345u, 0.5); });
    const auto without = render (*reference, noise, { 480 });
    EXPECT_TRUE (Signals::identical (withEvents.audio, without.audio));

    changed->deactivate();
    for (const auto id : { intensidad, apertura, bypass })
        EXPECT_EQ (changed->getValue (id), 0.0) << id;
}

// A value event that names a note id, port, channel or key is meant for one voice (CLAP:
// "target a specific note_id, port, key and channel, -1 for global"). Qyx Marlune has no voices
// and offers no per-note, -key, -channel or -port automation: such an event is for nothing it
// has, and must not move the global value.
TEST_F (Parameters, ValuesForOneNotePortChannelOrKeyLeaveTheGlobalValue)
{
    for (const auto& [what, target] : { std::pair<const char*, InputEvents::ValueTarget> { "note id 3", { 3, -1, -1, -1 } },
                                        { "port 0", { -1, 0, -1, -1 } },
                                        { "channel 0", { -1, -1, 0, -1 } },
                                        { "key 60", { -1, -1, -1, 60 } } })
    {
        SCOPED_TRACE (what);
        auto instance = makeActive (48000.0, 480);
        auto reference = makeActive (48000.0, 480);
        ASSERT_NE (instance, nullptr);
        ASSERT_NE (reference, nullptr);
        const auto noise = Signals::makeNoise (2, 9600, 13);
        const auto aimed = render (*instance, noise, { 480 }, [&, t = target] (int block, InputEvents& events)
                                   {
                                       if (block == 0)
                                           events.value (0, intensidad, 1.0, t); });
        const auto plain = render (*reference, noise, { 480 });
        EXPECT_TRUE (Signals::identical (aimed.audio, plain.audio));
        instance->deactivate();
        EXPECT_EQ (instance->getValue (intensidad), 0.0);
    }
}

// A host need not implement cookies: events with a null cookie work as well as those with the
// plug-in's own.
TEST_F (Parameters, EventsWithNullOrOwnCookiesAreApplied)
{
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    for (const auto& info : instance->getInfos())
    {
        SCOPED_TRACE (info.name);
        for (auto* cookie : { (void*) nullptr, info.cookie })
        {
            InputEvents::ValueTarget target;
            target.cookie = cookie;
            InputEvents events;
            events.value (0, info.id, info.max_value, target);
            instance->flush (events);
            EXPECT_EQ (instance->getValue (info.id), info.max_value);
            setInactive (*instance, info.id, info.min_value);
            EXPECT_EQ (instance->getValue (info.id), info.min_value);
        }
    }
}

// One remote-controls page with the three parameters, under the stable and the older id, so
// that a controller finds the knobs without the user mapping them.
TEST_F (Parameters, RemoteControlsPageHoldsTheThreeParameters)
{
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    for (const auto* id : { CLAP_EXT_REMOTE_CONTROLS, CLAP_EXT_REMOTE_CONTROLS_COMPAT })
    {
        SCOPED_TRACE (id);
        const auto* controls = instance->extension<clap_plugin_remote_controls> (id);
        ASSERT_NE (controls, nullptr);
        ASSERT_EQ (controls->count (&instance->get()), 1u);

        clap_remote_controls_page page {};
        std::memset (&page, 0x5a, sizeof (page));
        ASSERT_TRUE (controls->get (&instance->get(), 0, &page));
        EXPECT_STREQ (page.page_name, "Qyx Marlune");
        EXPECT_STREQ (page.section_name, "Qyx Marlune");
        EXPECT_FALSE (page.is_for_preset);
        const clap_id expected[CLAP_REMOTE_CONTROLS_COUNT] = { intensidad, apertura, bypass, CLAP_INVALID_ID, CLAP_INVALID_ID, CLAP_INVALID_ID, CLAP_INVALID_ID, CLAP_INVALID_ID };
        for (size_t i = 0; i < CLAP_REMOTE_CONTROLS_COUNT; ++i)
            EXPECT_EQ (page.param_ids[i], expected[i]) << "control " << i;

        // Every id on the page is a parameter the host can read.
        for (size_t i = 0; i < 3; ++i)
            EXPECT_TRUE (instance->getInfo (page.param_ids[i]).has_value()) << page.param_ids[i];

        EXPECT_FALSE (controls->get (&instance->get(), 1, &page));
        EXPECT_FALSE (controls->get (&instance->get(), 0, nullptr));
    }
}
