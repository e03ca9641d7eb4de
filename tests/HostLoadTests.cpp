// Loads the built bundles the way a DAW does and checks what a host sees.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/vsttypes.h>

#include "HostedPlugin.h"
#include "Lv2Location.h"
#include "TemporaryHome.h"
#include "Vst3Location.h"

#include "ClapPluginInstance.h"

#if JUCE_LINUX
#include <dlfcn.h>
#endif

namespace
{
using namespace HostedPlugin;

// A class ID as hosts print it. Windows keeps the first three fields in GUID
// (little-endian) order in memory, so the same ID has other bytes there.
juce::String toHex (const Steinberg::TUID id)
{
#if COM_COMPATIBLE
    const int order[16] = { 3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15 };
#else
    const int order[16] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };
#endif
    juce::String text;
    for (auto index : order)
        text << juce::String::toHexString ((juce::uint8) id[index]).paddedLeft ('0', 2).toUpperCase();
    return text;
}

juce::AudioProcessorParameter* findByName (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* p : instance.getParameters())
        if (p->getName (100) == name && p != instance.getBypassParameter())
            return p;
    return nullptr;
}

// LV2 carries no value texts and fixed ports, so only VST3 and CLAP show our texts and the mono layout.
enum class Format
{
    vst3,
    lv2,
    clap
};

void expectWhatADawSees (juce::AudioPluginInstance& instance, Format format)
{
    auto* intensity = findByName (instance, "Intensidad");
    auto* apertura = findByName (instance, "Apertura");
    auto* bypass = findByName (instance, "Bypass");
    ASSERT_NE (intensity, nullptr);
    ASSERT_NE (apertura, nullptr);
    ASSERT_NE (bypass, nullptr);

    for (auto* p : { intensity, apertura })
    {
        EXPECT_NEAR (p->getDefaultValue(), 0.0f, 1e-6f);
        EXPECT_EQ (p->getText (0.0f, 32), "1");
        EXPECT_EQ (p->getText (1.0f, 32), "10");
        EXPECT_EQ (p->getLabel(), juce::String());
        if (format != Format::lv2)
            EXPECT_EQ (p->getText (0.5f, 32), "6"); // 5.5 rounds to even
    }
    if (format != Format::lv2)
    {
        EXPECT_EQ (bypass->getText (0.0f, 32), "Off");
        EXPECT_EQ (bypass->getText (1.0f, 32), "On");
    }

    // Supported layouts as negotiated through the format's own bus handling.
    using Set = juce::AudioChannelSet;
    auto layout = [] (const Set& in, const Set& out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    EXPECT_TRUE (instance.checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_EQ (instance.checkBusesLayoutSupported (layout (Set::mono(), Set::mono())), format != Format::lv2);
    EXPECT_FALSE (instance.checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (instance.checkBusesLayoutSupported (layout (Set::create5point1(), Set::create5point1())));

    // State through the host interface: change, save, change again, restore.
    intensity->setValueNotifyingHost (intensity->getValueForText ("7"));
    apertura->setValueNotifyingHost (0.25f);
    bypass->setValueNotifyingHost (1.0f);
    const auto savedIntensity = intensity->getValue();
    const auto savedApertura = apertura->getValue();

    juce::MemoryBlock state;
    instance.getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    intensity->setValueNotifyingHost (0.9f);
    apertura->setValueNotifyingHost (0.9f);
    bypass->setValueNotifyingHost (0.0f);
    instance.setStateInformation (state.getData(), (int) state.getSize());

    // Audio passes and stays finite; a block also lets LV2 publish restored port values.
    instance.prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    buffer.clear();
    instance.processBlock (buffer, midi);

    // JUCE's LV2 host keeps its own control-port values across a state restore.
    if (format != Format::lv2)
    {
        EXPECT_NEAR (intensity->getValue(), savedIntensity, 1e-6f);
        EXPECT_NEAR (apertura->getValue(), savedApertura, 1e-6f);
        EXPECT_EQ (bypass->getValue(), 1.0f);
    }

    for (int block = 0; block < 20; ++block)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            buffer.setSample (0, i, std::sin ((float) (block * 512 + i) * 0.05f) * 0.5f);
            buffer.setSample (1, i, std::cos ((float) (block * 512 + i) * 0.03f) * 0.5f);
        }
        instance.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }
    EXPECT_GT (buffer.getMagnitude (0, buffer.getNumSamples()), 0.1f);
    instance.releaseResources();
}

#if JUCE_LINUX // the only platform we build LV2 for
const juce::String lv2Uri { "http://calvenro.com/plugins/qyx-marlune" };

// JUCE's LV2 host reads ~/.lv2 and the system's LV2 folders when it is made: the loader gets
// an empty home while it is made, then reads the build's bundle. Of two bundles with one URI
// the host may run either's binary, so a copy in the system's folders (our own package)
// leaves nothing to test.
std::unique_ptr<PluginLoader> makeLv2LoaderForTheBuild()
{
    const TemporaryHome emptyHome;
    EXPECT_TRUE (emptyHome.isReady());
    return std::make_unique<PluginLoader> (lv2Bundle(), hostName);
}

bool isStandInProblem (const PluginLoader& loader) { return loader.getProblem().contains ("would run the copy"); }

// Whether the process has the given module loaded: proves which bundle's code an instance runs.
bool isLoaded (const juce::File& binary)
{
    auto* handle = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
        dlclose (handle);
    return handle != nullptr;
}

// The bundle's one module, whatever the framework names it.
juce::File lv2Binary (const juce::File& bundle)
{
    const auto modules = bundle.findChildFiles (juce::File::findFiles, false, "*.so");
    return modules.size() == 1 ? modules.getFirst() : juce::File();
}
#endif

template <typename Interface>
Steinberg::IPtr<Interface> queryFactory (Steinberg::IPluginFactory* factory, const Steinberg::TUID iid)
{
    void* result = nullptr;
    if (factory->queryInterface (iid, &result) != Steinberg::kResultOk)
        return {};
    return Steinberg::owned (static_cast<Interface*> (result));
}
} // namespace

TEST (HostLoad, Vst3FactoryShowsTheProductIdentity)
{
    const auto bundle = vst3Bundle();
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();

    const auto binary = Vst3Location::moduleBinary (bundle);
    juce::DynamicLibrary module;
    ASSERT_TRUE (module.open (binary.getFullPathName())) << binary.getFullPathName();

    using FactoryProc = Steinberg::IPluginFactory* (*) ();
    auto getFactory = (FactoryProc) module.getFunction ("GetPluginFactory");
    ASSERT_NE (getFactory, nullptr);

    // The module's entry and exit calls differ by platform.
#if JUCE_WINDOWS
    auto moduleEntry = (bool (*)()) module.getFunction ("InitDll");
    auto moduleExit = (bool (*)()) module.getFunction ("ExitDll");
    ASSERT_NE (moduleEntry, nullptr);
    ASSERT_NE (moduleExit, nullptr);
    ASSERT_TRUE (moduleEntry());
#else
    auto moduleEntry = (bool (*) (void*)) module.getFunction ("ModuleEntry");
    auto moduleExit = (bool (*)()) module.getFunction ("ModuleExit");
    ASSERT_NE (moduleEntry, nullptr);
    ASSERT_NE (moduleExit, nullptr);
    ASSERT_TRUE (moduleEntry (module.getNativeHandle()));
#endif

    {
        Steinberg::IPtr<Steinberg::IPluginFactory> factory (getFactory(), false);
        ASSERT_NE (factory, nullptr);

        Steinberg::PFactoryInfo info {};
        ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
        EXPECT_STREQ (info.vendor, "Calvenro");
        EXPECT_STREQ (info.url, "");
        EXPECT_STREQ (info.email, "");

        // Hosts may list the plug-in from moduleinfo.json without loading it
        // (Conformance.VST3Interface.ModuleInfo.* reads it against the factory).
        EXPECT_TRUE (bundle.getChildFile ("Contents/Resources/moduleinfo.json").existsAsFile());

        ASSERT_EQ (factory->countClasses(), 2);

        // Both identifiers derive from the manufacturer code 'Clvr' and plug-in code 'Mrln'.
        const char* const expectedIds[] = { "ABCDEF019182FAEB436C76724D726C6E", "ABCDEF011234ABCD436C76724D726C6E" };
        const char* const expectedCategories[] = { "Audio Module Class", "Component Controller Class" };

        const Steinberg::TUID factory2Iid = INLINE_UID (0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
        auto factory2 = queryFactory<Steinberg::IPluginFactory2> (factory, factory2Iid);
        ASSERT_NE (factory2, nullptr);

        for (int i = 0; i < 2; ++i)
        {
            Steinberg::PClassInfo2 classInfo {};
            ASSERT_EQ (factory2->getClassInfo2 (i, &classInfo), Steinberg::kResultOk);
            EXPECT_EQ (toHex (classInfo.cid), expectedIds[i]);
            EXPECT_STREQ (classInfo.category, expectedCategories[i]);
            EXPECT_STREQ (classInfo.name, "Qyx Marlune");
            EXPECT_STREQ (classInfo.vendor, "Calvenro");
            EXPECT_STREQ (classInfo.version, "1.0.0");
            EXPECT_EQ (classInfo.cardinality, Steinberg::PClassInfo::kManyInstances);
            EXPECT_EQ (classInfo.classFlags, 0u);
            EXPECT_STREQ (classInfo.sdkVersion, kVstVersionString); // the SDK the module was built with
            if (i == 0)
                EXPECT_STREQ (classInfo.subCategories, "Fx|Delay");
        }
    }

    moduleExit();
}

TEST (HostLoad, Vst3InstanceBehavesAsADawExpects)
{
    const PluginLoader loader (vst3Bundle(), hostName);
    auto instance = createInstance (loader);
    ASSERT_NE (instance, nullptr);
    const auto& description = loader.getDescription();

    EXPECT_EQ (description.name, "Qyx Marlune");
    EXPECT_EQ (description.manufacturerName, "Calvenro");
    EXPECT_EQ (description.version, "1.0.0");
    EXPECT_EQ (description.category, "Fx|Delay");
    EXPECT_FALSE (description.isInstrument);

    // What a DAW connects is the instance's buses; JUCE 8 fills the scan's description from
    // moduleinfo.json, which carries no channel counts.
    ASSERT_EQ (instance->getBusCount (true), 1);
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (instance->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());

    // The framework's VST3 layer adds its own host-bypass parameter beside ours.
    ASSERT_NE (instance->getBypassParameter(), nullptr);
    EXPECT_EQ (instance->getBypassParameter()->getName (100), "Bypass");
    EXPECT_EQ (instance->getParameters().size(), 4);

    expectWhatADawSees (*instance, Format::vst3);
}

TEST (HostLoad, ClapInstanceBehavesAsADawExpects)
{
    juce::String error;
    auto instance = ClapPluginInstance::load (clapFile(), hostName, error);
    ASSERT_NE (instance, nullptr) << error;

    juce::PluginDescription description;
    instance->fillInPluginDescription (description);
    EXPECT_EQ (description.name, "Qyx Marlune");
    EXPECT_EQ (description.manufacturerName, "Calvenro");
    EXPECT_EQ (description.version, "1.0.0");
    EXPECT_EQ (description.category, "audio-effect|stereo");

    // No host-bypass parameter of the wrapper's own: CLAP hosts bypass a plug-in themselves.
    EXPECT_EQ (instance->getBypassParameter(), nullptr);
    EXPECT_EQ (instance->getParameters().size(), 3);

    expectWhatADawSees (*instance, Format::clap);
}

#if JUCE_LINUX
TEST (HostLoad, Lv2InstanceBehavesAsADawExpects)
{
    const auto bundle = lv2Bundle();
    if (! bundle.isDirectory())
        GTEST_SKIP() << "no LV2 bundle in this build";

    const auto loader = makeLv2LoaderForTheBuild();
    if (isStandInProblem (*loader))
        GTEST_SKIP() << loader->getProblem();
    ASSERT_EQ (loader->getDescription().fileOrIdentifier, lv2Uri) << loader->getProblem();

    auto instance = createInstance (*loader);
    ASSERT_NE (instance, nullptr);
    const auto& description = loader->getDescription();
    ASSERT_TRUE (lv2Binary (bundle).existsAsFile());
    EXPECT_TRUE (isLoaded (lv2Binary (bundle))) << "an installed copy is in the build's place";
    EXPECT_EQ (description.name, "Qyx Marlune");
    EXPECT_EQ (description.manufacturerName, "Calvenro");

    expectWhatADawSees (*instance, Format::lv2);
}

TEST (HostLoad, Lv2HostLoadsTheBuildsBundleWhateverTheUserInstalled)
{
    const auto bundle = lv2Bundle();
    if (! bundle.isDirectory())
        GTEST_SKIP() << "no LV2 bundle in this build";

    // A user's home with another plug-in and an older copy of this one under the same URI,
    // whose binary is no library at all.
    const TemporaryHome userHome;
    ASSERT_TRUE (userHome.isReady());
    const auto userFolder = userHome.getFolder().getChildFile (".lv2");
    const juce::String otherUri ("urn:calvenro:test:another-plugin");

    const auto other = userFolder.getChildFile ("Another.lv2");
    ASSERT_TRUE (other.createDirectory());
    ASSERT_TRUE (other.getChildFile ("manifest.ttl")
                     .replaceWithText ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n<" + otherUri
                                       + "> a lv2:Plugin ; lv2:binary <another.so> .\n"));

    const auto olderCopy = userFolder.getChildFile ("Qyx Marlune.lv2");
    ASSERT_TRUE (olderCopy.createDirectory());
    for (const auto& file : bundle.findChildFiles (juce::File::findFiles, false, "*.ttl"))
        ASSERT_TRUE (file.copyFileTo (olderCopy.getChildFile (file.getFileName())));
    const auto binary = lv2Binary (bundle);
    ASSERT_TRUE (binary.existsAsFile());
    const auto olderBinary = olderCopy.getChildFile (binary.getFileName());
    ASSERT_TRUE (olderBinary.replaceWithText ("not a library"));

    // A host made in that home reads it. Which of the two binaries such a host runs is up to
    // the order of lilv's index, so only what it sees is certain.
    {
        juce::LV2PluginFormat naive;
        const auto uris = naive.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false);
        EXPECT_TRUE (uris.contains (otherUri)) << uris.joinIntoString (", ");
        EXPECT_EQ (Lv2Location::otherCopy (naive, bundle, lv2Uri), olderCopy);
    }

    // A loader made in that home refuses, naming the copy that could stand in for the bundle.
    {
        const PluginLoader inUserHome (bundle, hostName);
        EXPECT_TRUE (inUserHome.getProblem().contains (olderCopy.getFullPathName())) << inUserHome.getProblem();
        juce::String error;
        EXPECT_EQ (inUserHome.createInstance (error), nullptr);
        EXPECT_EQ (error, inUserHome.getProblem());
    }

    const auto loader = makeLv2LoaderForTheBuild();
    if (isStandInProblem (*loader))
        GTEST_SKIP() << loader->getProblem();
    ASSERT_EQ (loader->getDescription().fileOrIdentifier, lv2Uri) << loader->getProblem();

    auto instance = createInstance (*loader);
    ASSERT_NE (instance, nullptr);
    EXPECT_TRUE (isLoaded (binary));
    EXPECT_FALSE (isLoaded (olderBinary));
}
#endif
