// The bundle's Contents/Resources/moduleinfo.json, by which hosts list the plug-in without
// loading it, read back against what the module's factory answers and the snapshots the bundle
// carries.
#include "Vst3Test.h"

#include <juce_core/juce_core.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using namespace Steinberg;
namespace fs = std::filesystem;

namespace
{
// Reads the bundle's description into a JSON tree before each test and holds it against two
// sources. One test walks the tree beside the loaded factory's answers, the other beside the files
// in the snapshot directory. Both turn values into plain strings first and compare an object's
// keys as sorted lists, so a failure prints readable text and the order of keys does not matter.
// The order of classes does, since entry i is compared with the factory's class i.
class ModuleInfo : public Vst3Test
{
protected:
    // A failed assertion here is fatal to the setup, so GoogleTest skips the test body and the
    // tests can rely on info being an object.
    void SetUp() override
    {
        Vst3Test::SetUp();
        bundle = fs::u8path (Vst3Module::getPluginPath());
        resources = bundle / "Contents" / "Resources";
        // Binary mode keeps the bytes as they are stored, and they are then decoded as UTF-8.
        std::ifstream file (resources / "moduleinfo.json", std::ios::binary);
        ASSERT_TRUE (file) << "no moduleinfo.json in " << resources.u8string();
        std::stringstream text;
        text << file.rdbuf();
        const auto parsed = juce::JSON::parse (juce::String::fromUTF8 (text.str().c_str()), info);
        ASSERT_TRUE (parsed.wasOk()) << parsed.getErrorMessage();
        // Valid JSON may also have an array or a bare value at its root, where looking up a name
        // would find nothing.
        ASSERT_TRUE (info.isObject());
    }

    fs::path bundle, resources;
    juce::var info;
};

// For the SDK's fixed char arrays: strnlen stops at the array's end, so a text that fills it
// without a terminating zero is not read past.
std::string text (const char* chars, size_t size)
{
    return std::string (chars, strnlen (chars, size));
}

// A value of another type becomes a message instead of being converted, so a number 1 gives "(not
// a text: 1)", which fails the comparison and shows what was there.
std::string text (const juce::var& value)
{
    return value.isString() ? value.toString().toStdString() : "(not a text: " + juce::JSON::toString (value, true).toStdString() + ")";
}

/** The object's keys, to catch a field missing or misspelt. */
std::vector<std::string> keysOf (const juce::var& object)
{
    std::vector<std::string> keys;
    // A value that is no object gives an empty list, which then fails against the expected keys.
    if (auto* properties = object.getDynamicObject())
        for (const auto& property : properties->getProperties())
            keys.push_back (property.name.toString().toStdString());
    std::sort (keys.begin(), keys.end());
    return keys;
}

std::vector<std::string> sorted (std::vector<std::string> names)
{
    std::sort (names.begin(), names.end());
    return names;
}
} // namespace

// Every field of the file is the factory's answer: factory information, then each class in the
// factory's order, its texts as the unicode class information gives them.
TEST_F (ModuleInfo, EveryFieldIsTheFactorysAnswer)
{
    auto* factory = getModule().getFactory();
    const auto factory3 = Vst3::query<IPluginFactory3> (factory, IPluginFactory3_iid);
    ASSERT_TRUE (factory3);

    // The lists must be equal, so an additional key fails just as a missing one does.
    EXPECT_EQ (keysOf (info), sorted ({ "Name", "Version", "Factory Info", "Compatibility", "Classes" }));
    // The stem is the bundle's file name without its extension: "Name.vst3" gives "Name".
    EXPECT_EQ (text (info["Name"]), bundle.stem().u8string());

    PFactoryInfo factoryInfo {};
    ASSERT_EQ (factory->getFactoryInfo (&factoryInfo), kResultOk);
    const auto& vendor = info["Factory Info"];
    EXPECT_EQ (keysOf (vendor), sorted ({ "Vendor", "URL", "E-Mail", "Flags" }));
    EXPECT_EQ (text (vendor["Vendor"]), text (factoryInfo.vendor, sizeof (factoryInfo.vendor)));
    EXPECT_EQ (text (vendor["URL"]), text (factoryInfo.url, sizeof (factoryInfo.url)));
    EXPECT_EQ (text (vendor["E-Mail"]), text (factoryInfo.email, sizeof (factoryInfo.email)));
    const auto& flags = vendor["Flags"];
    EXPECT_EQ (keysOf (flags), sorted ({ "Unicode", "Classes Discardable", "Component Non Discardable" }));
    const std::pair<const char*, int32> flagBits[] = { { "Unicode", PFactoryInfo::kUnicode },
                                                       { "Classes Discardable", PFactoryInfo::kClassesDiscardable },
                                                       { "Component Non Discardable", PFactoryInfo::kComponentNonDiscardable } };
    for (const auto& [name, bit] : flagBits)
    {
        // The type is checked on its own because the cast below would also accept a number, 1
        // passing for true.
        EXPECT_TRUE (flags[name].isBool()) << name;
        EXPECT_EQ ((bool) flags[name], (factoryInfo.flags & bit) != 0) << name;
    }

    ASSERT_TRUE (info["Compatibility"].isArray());
    EXPECT_EQ (info["Compatibility"].size(), 0);

    const auto& classes = info["Classes"];
    ASSERT_TRUE (classes.isArray());
    // Fatal, because the loop indexes the entries by the factory's count.
    ASSERT_EQ (classes.size(), factory->countClasses());
    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        SCOPED_TRACE ("class " + std::to_string (i));
        PClassInfoW wide {};
        ASSERT_EQ (factory3->getClassInfoUnicode (i, &wide), kResultOk);
        const auto& entry = classes[i];
        EXPECT_EQ (keysOf (entry), sorted ({ "CID", "Category", "Name", "Vendor", "Version", "SDKVersion", "Sub Categories", "Class Flags", "Cardinality", "Snapshots" }));
        EXPECT_EQ (text (entry["CID"]), Vst3::hexOf (wide.cid));
        // The category and the sub categories are 8-bit texts even in the unicode structure, so
        // sizeof is their length. The other texts are 16-bit and take their size in characters,
        // where sizeof would give twice as many.
        EXPECT_EQ (text (entry["Category"]), text (wide.category, sizeof (wide.category)));
        EXPECT_EQ (text (entry["Name"]), Vst3::toUtf8 (wide.name, PClassInfo::kNameSize));
        EXPECT_EQ (text (entry["Vendor"]), Vst3::toUtf8 (wide.vendor, PClassInfo2::kVendorSize));
        EXPECT_EQ (text (entry["Version"]), Vst3::toUtf8 (wide.version, PClassInfo2::kVersionSize));
        EXPECT_EQ (text (entry["SDKVersion"]), Vst3::toUtf8 (wide.sdkVersion, PClassInfo2::kVersionSize));

        // The factory's "Fx|Delay" as a list.
        const auto& subCategories = entry["Sub Categories"];
        ASSERT_TRUE (subCategories.isArray());
        juce::StringArray parts;
        for (const auto& part : *subCategories.getArray())
            parts.add (part.toString());
        // "Fx|Delay" splits into "Fx" and "Delay". Both lists are then joined by line breaks and
        // compared as one string, so the order counts and a failure prints them whole.
        const auto expected = juce::StringArray::fromTokens (juce::String (text (wide.subCategories, sizeof (wide.subCategories))), "|", "");
        EXPECT_GT (expected.size(), 1);
        EXPECT_EQ (parts.joinIntoString ("\n").toStdString(), expected.joinIntoString ("\n").toStdString());

        // JSON numbers are read as int or int64 depending on their size, so either is accepted,
        // but a text or a fraction is not.
        EXPECT_TRUE (entry["Class Flags"].isInt() || entry["Class Flags"].isInt64());
        EXPECT_EQ ((juce::int64) entry["Class Flags"], (juce::int64) wide.classFlags);
        EXPECT_EQ ((juce::int64) entry["Cardinality"], (juce::int64) wide.cardinality);
        // The factory information has no version of its own, so the file's top-level version is
        // held against the first class's.
        if (i == 0)
        {
            EXPECT_EQ (text (info["Version"]), Vst3::toUtf8 (wide.version, PClassInfo2::kVersionSize));
        }
    }
}

// Each picture in Contents/Resources/Snapshots is listed under the class whose id it is named
// by, at the scale its name gives (<CID>_snapshot.png at 1, <CID>_snapshot_2.0x.png at 2), and
// nothing is listed that the bundle lacks.
TEST_F (ModuleInfo, ListsTheSnapshotsTheBundleCarries)
{
    std::set<std::string> present;
    std::error_code error;
    // With the error code given, a missing directory yields no entries instead of throwing, which
    // is right for a bundle without pictures as long as none is listed.
    for (const auto& entry : fs::directory_iterator (resources / "Snapshots", error))
        present.insert ("Snapshots/" + entry.path().filename().u8string());

    // Shared by all classes, so a path repeated under a second class is noticed too.
    std::set<std::string> listed;
    const auto& classes = info["Classes"];
    ASSERT_TRUE (classes.isArray());
    for (const auto& entry : *classes.getArray())
    {
        const auto cid = text (entry["CID"]);
        SCOPED_TRACE (cid);
        ASSERT_TRUE (entry["Snapshots"].isArray());
        for (const auto& snapshot : *entry["Snapshots"].getArray())
        {
            EXPECT_EQ (keysOf (snapshot), sorted ({ "Scale Factor", "Path" }));
            const auto path = text (snapshot["Path"]);
            const auto scale = (double) snapshot["Scale Factor"];
            EXPECT_TRUE (fs::is_regular_file (resources / fs::u8path (path))) << path << " is not in the bundle";
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix.
            EXPECT_EQ (path.rfind ("Snapshots/" + cid + "_snapshot", 0), 0u) << path << " is not the class's picture";
            // "..._snapshot_2.0x.png" is cut to "2.0x.png", then to "2.0", and read as 2. A name
            // ending in "_snapshot.png" lacks the second underscore and counts as 1.
            const auto named = path.find ("_snapshot_") != std::string::npos
                                   ? juce::String (path).fromLastOccurrenceOf ("_snapshot_", false, false).upToLastOccurrenceOf ("x.png", false, false).getDoubleValue()
                                   : 1.0;
            EXPECT_EQ (scale, named) << path;
            EXPECT_TRUE (listed.insert (path).second) << path << " listed twice";
        }
    }
    // The other direction: the loop above showed that what is listed exists, this one that what
    // exists is listed.
    for (const auto& path : present)
        EXPECT_EQ (listed.count (path), 1u) << path << " is in the bundle but not listed";
}
