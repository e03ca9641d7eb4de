// The module's entry and factory as a host's scan meets them.
#include "ClapTest.h"
#include "Signals.h"

#include <set>
#include <string>

namespace
{
// Adds nothing to the fixture but gives these tests a suite name of their own, so Factory.*
// filters them.
class Factory : public ClapTest
{
};

// CLAP ends the feature array with a null pointer. A null array gives an empty list here, so
// callers that need one must check for it themselves.
std::vector<std::string> featuresOf (const clap_plugin_descriptor& descriptor)
{
    std::vector<std::string> features;
    for (auto* feature = descriptor.features; feature != nullptr && *feature != nullptr; ++feature)
        features.emplace_back (*feature);
    return features;
}

// Building a std::string from null is undefined. The placeholder also keeps a null field apart
// from a blank one in comparisons and failure messages.
std::string text (const char* s) { return s != nullptr ? s : "(null)"; }
} // namespace

TEST_F (Factory, OffersOnePluginWithAFilledDescriptor)
{
    const auto* factory = getModule().getPluginFactory();
    ASSERT_NE (factory, nullptr);
    EXPECT_EQ (factory->get_plugin_count (factory), 1u);
    // One past the last index must answer null rather than repeat the only descriptor.
    EXPECT_EQ (factory->get_plugin_descriptor (factory, 1), nullptr);

    const auto* descriptor = factory->get_plugin_descriptor (factory, 0);
    ASSERT_NE (descriptor, nullptr);
    EXPECT_TRUE (clap_version_is_compatible (descriptor->clap_version));
    EXPECT_EQ (text (descriptor->id), "com.calvenro.qyxmarlune");
    EXPECT_EQ (text (descriptor->name), "Qyx Marlune");
    EXPECT_EQ (text (descriptor->vendor), "Calvenro");
    EXPECT_EQ (text (descriptor->version), "1.0.0");
    // Optional fields are blank rather than null, which some hosts do not expect.
    for (const auto* optional : { descriptor->url, descriptor->manual_url, descriptor->support_url, descriptor->description })
        EXPECT_NE (optional, nullptr);
}

TEST_F (Factory, FeaturesNameOneMainCategoryAndNoneTwice)
{
    const auto* descriptor = getModule().getFirstDescriptor();
    ASSERT_NE (descriptor, nullptr);
    ASSERT_NE (descriptor->features, nullptr);

    // Features outside this set are subcategories or a plug-in's own and do not count towards the
    // one main category.
    const std::set<std::string> mainCategories { CLAP_PLUGIN_FEATURE_INSTRUMENT, CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_NOTE_EFFECT, "note-detector", CLAP_PLUGIN_FEATURE_ANALYZER };
    std::set<std::string> seen;
    int main = 0;
    for (const auto& feature : featuresOf (*descriptor))
    {
        EXPECT_FALSE (feature.empty());
        // insert() gives false in second when the feature is already there, so a repeat is named
        // in the message.
        EXPECT_TRUE (seen.insert (feature).second) << feature << " listed twice";
        // count() on a set is 0 or 1. An effect that also listed the instrument feature would
        // reach 2 and fail below.
        main += (int) mainCategories.count (feature);
    }
    EXPECT_EQ (main, 1) << "main categories among the features";
    EXPECT_EQ (seen.count (CLAP_PLUGIN_FEATURE_AUDIO_EFFECT), 1u);
}

TEST_F (Factory, TheListedDescriptorIsTheInstances)
{
    const auto* listed = getModule().getFirstDescriptor();
    ASSERT_NE (listed, nullptr);
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    const auto* own = instance->get().desc;
    ASSERT_NE (own, nullptr);

    // Compared as text, since the two descriptors may be separate copies at different addresses.
    EXPECT_EQ (text (own->id), text (listed->id));
    EXPECT_EQ (text (own->name), text (listed->name));
    EXPECT_EQ (text (own->vendor), text (listed->vendor));
    EXPECT_EQ (text (own->url), text (listed->url));
    EXPECT_EQ (text (own->manual_url), text (listed->manual_url));
    EXPECT_EQ (text (own->support_url), text (listed->support_url));
    EXPECT_EQ (text (own->version), text (listed->version));
    EXPECT_EQ (text (own->description), text (listed->description));
    // Vectors compare in order, so the same features in another order fail as well.
    EXPECT_EQ (featuresOf (*own), featuresOf (*listed));
}

// Only the exact id makes the plug-in: hosts keep ids in projects, and one that merely starts
// like ours is another plug-in's.
TEST_F (Factory, RefusesIdsThatAreNotExactlyThePlugins)
{
    const auto* factory = getModule().getPluginFactory();
    ASSERT_NE (factory, nullptr);
    const std::string id = "com.calvenro.qyxmarlune";

    StrictHost host;
    // Longer by one or more characters, shorter by one, in other case and empty: together they
    // catch a comparison that stops at the end of either string or ignores case.
    for (const auto& other : { id + " ", id + "x", id + ".extra", id + "\n", id.substr (0, id.size() - 1), std::string ("COM.CALVENRO.QYXMARLUNE"), std::string() })
    {
        SCOPED_TRACE ("'" + other + "'");
        // Each attempt is announced and attached as in ClapInstance::create(), so the host sees
        // the same sequence as for a real creation.
        host.beginCreate();
        const auto* plugin = factory->create_plugin (factory, host.get(), other.c_str());
        host.attach (plugin);
        EXPECT_EQ (plugin, nullptr);
        // A plug-in made against expectation is still destroyed, so the remaining ids are tried
        // without leaving it behind.
        if (plugin != nullptr)
            plugin->destroy (plugin);
    }
    // A refusal must not make the plug-in break any of the host's rules either.
    EXPECT_EQ (host.getComplaints(), std::vector<std::string>());

    // The exact id still works after all these refusals in the same module.
    auto instance = makeInstance();
    EXPECT_NE (instance, nullptr);
}

TEST_F (Factory, UnknownFactoryIdsGiveNothing)
{
    const auto& entry = getModule().getEntry();
    // Near misses of the real factory id, longer, shorter and in other case, beside wholly
    // different ones. get_factory must answer null for them, as a host would use any other pointer
    // as the factory it asked for.
    for (const auto* id : { "clap.plugin-factory-x", "clap.plugin-factor", "clap.plugin-factory ", "CLAP.PLUGIN-FACTORY", "", "clap.preset-discovery-factory/2", "com.example.no-such-factory" })
        EXPECT_EQ (entry.get_factory (id), nullptr) << "'" << id << "'";
    EXPECT_NE (entry.get_factory (CLAP_PLUGIN_FACTORY_ID), nullptr);
}

// A host that rescans without unloading: deinit, then init again, twice over, and the factory
// works after each init.
TEST_F (Factory, InitAndDeinitTwice)
{
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round + 1));
        // SetUp() has already initialised the module, so each round starts with deinit. It answers
        // true only if the module was initialised, which also proves that the round before left it
        // so.
        ASSERT_TRUE (getModule().deinitialise());
        ASSERT_TRUE (getModule().initialise()) << "clap_entry.init answered false after deinit";
        ASSERT_NE (getModule().getFirstDescriptor(), nullptr);

        // Local to the round, so the plug-in is destroyed before the next round's deinit.
        auto instance = makeInstance();
        ASSERT_NE (instance, nullptr);
        ASSERT_TRUE (instance->activate (44100.0, 1, 512));
        // 2048 samples in blocks of 512 make four process calls, each at the activated maximum.
        const auto rendered = render (*instance, Signals::makeNoise (2, 2048, 3 + round), { 512 });
        EXPECT_TRUE (Signals::onlyNormalSamples (rendered.audio));
    }
}
