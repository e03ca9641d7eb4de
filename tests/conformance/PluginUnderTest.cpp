#include "PluginUnderTest.h"

#include "Lv2Location.h"
#include "TemporaryHome.h"
#include "Vst3Location.h"

#include "ClapPluginInstance.h"

namespace
{
PluginUnderTest* current = nullptr;

PluginUnderTest::Format formatOf (const juce::File& file)
{
    if (file.hasFileExtension ("vst3"))
        return PluginUnderTest::Format::vst3;
    if (file.hasFileExtension ("lv2"))
        return PluginUnderTest::Format::lv2;
    if (file.hasFileExtension ("clap"))
        return PluginUnderTest::Format::clap;
    return PluginUnderTest::Format::unknown;
}
} // namespace

PluginUnderTest::PluginUnderTest (const juce::File& pluginFile)
    : file (pluginFile), format (formatOf (pluginFile))
{
    if (! file.exists())
        problem = "no plug-in at " + file.getFullPathName();
    else if (format == Format::vst3)
        prepareVst3();
    else if (format == Format::lv2)
        prepareLv2();
    else if (format != Format::clap)
        problem = file.getFileName() + " is no .vst3, .lv2 or .clap";
}

PluginUnderTest::~PluginUnderTest() = default;

PluginUnderTest& PluginUnderTest::get()
{
    jassert (current != nullptr);
    return *current;
}

void PluginUnderTest::setCurrent (PluginUnderTest* plugin) { current = plugin; }

juce::String PluginUnderTest::getFormatName() const
{
    switch (format)
    {
        case Format::vst3: return "VST3";
        case Format::lv2: return "LV2";
        case Format::clap: return "CLAP";
        case Format::unknown: break;
    }
    return "unknown";
}

void PluginUnderTest::prepareVst3()
{
    host = std::make_unique<juce::VST3PluginFormat>();
    juce::OwnedArray<juce::PluginDescription> found;
    host->findAllTypesForFile (found, Vst3Location::fileToOpen (file).getFullPathName());
    if (found.size() != 1)
        problem = "the VST3 host finds " + juce::String (found.size()) + " plug-ins in " + file.getFullPathName();
    else
        description = *found[0];
}

void PluginUnderTest::prepareLv2()
{
   #if JUCE_PLUGINHOST_LV2 && JUCE_LINUX
    // The framework's LV2 host reads ~/.lv2 and the system's folders when it is made: it gets an
    // empty home then, and a copy installed elsewhere under the same URI means it may run that.
    const auto manifest = file.getChildFile ("manifest.ttl").loadFileAsString();
    {
        const TemporaryHome emptyHome;
        if (! emptyHome.isReady())
        {
            problem = "no temporary home for the LV2 host";
            return;
        }
        auto lv2 = std::make_unique<juce::LV2PluginFormat>();
        for (const auto& uri : lv2->searchPathsForPlugins (juce::FileSearchPath (file.getParentDirectory().getFullPathName()), false))
            if (manifest.contains ("<" + uri + ">"))
                description.fileOrIdentifier = uri;

        if (description.fileOrIdentifier.isEmpty())
        {
            problem = "the LV2 host finds no plug-in of " + file.getFullPathName();
            return;
        }
        const auto standIn = Lv2Location::otherCopy (*lv2, file, description.fileOrIdentifier);
        if (standIn != juce::File())
        {
            problem = "the LV2 host would run the copy at " + standIn.getFullPathName();
            return;
        }
        host = std::move (lv2);
    }

    juce::OwnedArray<juce::PluginDescription> found;
    host->findAllTypesForFile (found, description.fileOrIdentifier);
    if (found.size() != 1)
        problem = "the LV2 host cannot describe " + description.fileOrIdentifier;
    else
        description = *found[0];
   #else
    problem = "this suite was built without the LV2 host";
   #endif
}

std::unique_ptr<juce::AudioPluginInstance> PluginUnderTest::createInstance (juce::String& error, double sampleRate, int blockSize)
{
    if (problem.isNotEmpty())
    {
        error = problem;
        return nullptr;
    }

    if (format == Format::clap)
    {
        auto clap = ClapPluginInstance::load (file, error);
        if (clap != nullptr)
            clap->setRateAndBufferSizeDetails (sampleRate, blockSize);
        return clap;
    }

    if (host == nullptr)
    {
        error = "no host for " + file.getFullPathName();
        return nullptr;
    }
    return host->createInstanceFromDescription (description, sampleRate, blockSize, error);
}

juce::MemoryBlock PluginUnderTest::getPluginState (juce::AudioPluginInstance& instance) const
{
    juce::MemoryBlock wrapped;
    instance.getStateInformation (wrapped);
    if (format != Format::vst3)
        return wrapped;

    juce::MemoryBlock state;
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (wrapped.getData(), (int) wrapped.getSize()))
        if (const auto* component = xml->getChildByName ("IComponent"))
            state.fromBase64Encoding (component->getAllSubText());
    return state;
}

void PluginUnderTest::setPluginState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state) const
{
    if (format != Format::vst3)
    {
        instance.setStateInformation (state.getData(), (int) state.getSize());
        return;
    }

    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (state.toBase64Encoding());
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (xml, wrapped);
    instance.setStateInformation (wrapped.getData(), (int) wrapped.getSize());
}

ClapPluginInstance* PluginUnderTest::asClap (juce::AudioPluginInstance& instance)
{
    return dynamic_cast<ClapPluginInstance*> (&instance);
}
