/*
 * Picks a plug-in format from the file's extension, scans the file once in the constructor and
 * creates instances from the result on request. A scan that fails leaves its reason in problem
 * instead of throwing, and createInstance() hands that text back as its error. VST3 and LV2
 * instances come from the format host and description kept by the scan; CLAP skips the scan and
 * loads the file anew for each instance.
 */
#include "PluginLoader.h"

#include "ClapPluginInstance.h"
#include "Lv2Location.h"
#include "Vst3Location.h"

namespace
{
// Whatever is neither LV2 nor CLAP goes to the VST3 host, which decides what it can open.
PluginLoader::Format formatOf (const juce::File& file)
{
    if (file.hasFileExtension ("lv2"))
        return PluginLoader::Format::lv2;
    if (file.hasFileExtension ("clap"))
        return PluginLoader::Format::clap;
    return PluginLoader::Format::vst3;
}
} // namespace

PluginLoader::PluginLoader (const juce::File& pluginFile, const juce::String& clapHostNameIn)
    : file (pluginFile), format (formatOf (pluginFile)), clapHostName (clapHostNameIn)
{
    if (! file.exists())
        problem = "no plug-in at " + file.getFullPathName();
    else if (format == Format::vst3)
        findVst3();
    else if (format == Format::lv2)
        findLv2();
}

PluginLoader::~PluginLoader() = default;

juce::String PluginLoader::getFormatName() const
{
    switch (format)
    {
        case Format::vst3:
            return "VST3";
        case Format::lv2:
            return "LV2";
        case Format::clap:
            return "CLAP";
    }
    return {};
}

void PluginLoader::findVst3()
{
    host = std::make_unique<juce::VST3PluginFormat>();
    juce::OwnedArray<juce::PluginDescription> found;
    host->findAllTypesForFile (found, Vst3Location::fileToOpen (file).getFullPathName());
    if (found.size() != 1)
        problem = found.isEmpty() ? "no VST3 plug-in found in " + file.getFullPathName()
                                  : "the VST3 host finds " + juce::String (found.size()) + " plug-ins in " + file.getFullPathName();
    else
        description = *found[0];
}

void PluginLoader::findLv2()
{
#if JUCE_PLUGINHOST_LV2 && JUCE_LINUX
    auto lv2 = std::make_unique<juce::LV2PluginFormat>();

    // The plug-in is known by the URI its bundle declares.
    const auto manifest = file.getChildFile ("manifest.ttl").loadFileAsString();
    // The search covers the bundle's parent folder, not its subfolders, so it also lists
    // neighbouring bundles; only a URI that this bundle's own manifest mentions is taken. The
    // angle brackets make the match cover the whole URI, not just the start of a longer one.
    for (const auto& uri : lv2->searchPathsForPlugins (juce::FileSearchPath (file.getParentDirectory().getFullPathName()), false))
        if (manifest.contains ("<" + uri + ">"))
            description.fileOrIdentifier = uri;

    if (description.fileOrIdentifier.isEmpty())
    {
        problem = "the LV2 host finds no plug-in in " + file.getFullPathName();
        return;
    }
    if (const auto standIn = Lv2Location::otherCopy (*lv2, file, description.fileOrIdentifier); standIn != juce::File())
    {
        problem = "the LV2 host would run the copy at " + standIn.getFullPathName() + " instead of " + file.getFullPathName();
        return;
    }

    juce::OwnedArray<juce::PluginDescription> found;
    lv2->findAllTypesForFile (found, description.fileOrIdentifier);
    if (found.size() != 1)
    {
        problem = "the LV2 host cannot describe " + description.fileOrIdentifier;
        return;
    }
    description = *found[0];
    // The host is kept only after every check has passed; on the early returns it stays null and
    // problem is set.
    host = std::move (lv2);
#else
    problem = "this program was built without an LV2 host";
#endif
}

std::unique_ptr<juce::AudioPluginInstance> PluginLoader::createInstance (juce::String& error, double sampleRate, int blockSize) const
{
    // This check also guards the host pointer below, which may be null when a problem was
    // recorded.
    if (problem.isNotEmpty())
    {
        error = problem;
        return nullptr;
    }

    if (format == Format::clap)
    {
        auto clap = ClapPluginInstance::load (file, clapHostName, error);
        // load() takes no rate or block size, so they are set on the instance afterwards; the
        // other formats receive them on creation.
        if (clap != nullptr)
            clap->setRateAndBufferSizeDetails (sampleRate, blockSize);
        return clap;
    }

    return host->createInstanceFromDescription (description, sampleRate, blockSize, error);
}
