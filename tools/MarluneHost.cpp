// marlune-host: loads the Qyx Marlune VST3 (or LV2, or CLAP) as a DAW does and prints what the host sees.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <iostream>

#include "Lv2Location.h"
#include "Vst3Location.h"

#include "ClapPluginInstance.h"

namespace
{
    // Returns 1 so a caller can print and leave in one statement; run() passes that value up as
    // the exit code.
    int fail (const juce::String& message)
    {
        std::cerr << "marlune-host: " << message << std::endl;
        return 1;
    }

    constexpr auto usage = "usage: marlune-host [--plugin PATH.vst3 | --lv2 PATH.lv2 | --clap PATH.clap]";

    // The shared last step for VST3, LV2 and CLAP. It owns the instance and uses it without a null
    // check, so callers must rule out a failed load first.
    int show (const juce::File& plugin, const juce::String& formatName, const juce::PluginDescription& d,
              std::unique_ptr<juce::AudioPluginInstance> instance)
    {
        // The instance's own buses: what a DAW connects, whatever the scan's description says.
        const auto buses = [&instance] (bool isInput)
        {
            juce::StringArray names;
            for (int i = 0; i < instance->getBusCount (isInput); ++i)
                names.add (instance->getChannelLayoutOfBus (isInput, i).getDescription());
            return names.joinIntoString (", ");
        };

        std::cout << "Plug-in:   " << plugin.getFullPathName() << " (" << formatName << ")\n"
                  << "Name:      " << d.name << "\n"
                  << "Vendor:    " << d.manufacturerName << "\n"
                  << "Version:   " << d.version << "\n"
                  << "Category:  " << d.category << "\n"
                  << "Channels:  " << instance->getTotalNumInputChannels() << " in (" << buses (true) << "), "
                  << instance->getTotalNumOutputChannels() << " out (" << buses (false) << ")\n"
                  << "Parameters:\n";

        // Values are normalised, so asking for the text of 0.0 and 1.0 gives the two ends of the
        // range in the plug-in's own wording. The bypass mark compares pointers: with no bypass
        // parameter the host gets null, which matches none.
        for (auto* p : instance->getParameters())
        {
            const auto v = p->getValue();
            std::cout << "  " << p->getName (64).paddedRight (' ', 12) << " = " << p->getText (v, 32)
                      << "  (range " << p->getText (0.0f, 32) << " .. " << p->getText (1.0f, 32) << ")"
                      << (p == instance->getBypassParameter() ? "  [host bypass]" : "") << "\n";
        }

        // A save and reload in one go, as when a session is reopened: the bytes the instance hands
        // out go straight back into it.
        juce::MemoryBlock state;
        instance->getStateInformation (state);
        instance->setStateInformation (state.getData(), (int) state.getSize());
        std::cout << "State:     " << state.getSize() << " bytes, restored" << std::endl;
        return 0;
    }

    // Creates the instance at 44100 Hz with blocks of 512 samples, then hands it on. The instance
    // is gone before the caller's format object, which outlives this call.
    int show (const juce::File& plugin, juce::AudioPluginFormat& format, const juce::PluginDescription& d)
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (d, 44100.0, 512, error);
        if (instance == nullptr)
            return fail ("cannot create the plug-in: " + error);
        return show (plugin, format.getName(), d, std::move (instance));
    }

    int showVst3 (const juce::File& plugin)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, Vst3Location::fileToOpen (plugin).getFullPathName());
        if (found.isEmpty())
            return fail ("no VST3 plug-in class found in " + plugin.getFullPathName());
        // The description stays owned by the array, so the array must live until show() returns.
        // Only the first class found is shown.
        return show (plugin, format, *found[0]);
    }

    // No format object scans the file here: the instance is loaded directly and then describes
    // itself, hence the overload that takes a ready instance.
    int showClap (const juce::File& plugin)
    {
        juce::String error;
        auto instance = ClapPluginInstance::load (plugin, error);
        if (instance == nullptr)
            return fail ("cannot create the plug-in: " + error);
        juce::PluginDescription d;
        instance->fillInPluginDescription (d);
        return show (plugin, "CLAP", d, std::move (instance));
    }

    // LV2 plug-ins are looked up by URI, not by path, so the checks here tie the URI to the bundle
    // the user named.
    int showLv2 (const juce::File& bundle)
    {
        if (! bundle.getChildFile ("manifest.ttl").existsAsFile())
            return fail ("no LV2 bundle at " + bundle.getFullPathName());

        juce::LV2PluginFormat format;
        // A default-constructed File means no rival copy. Without this stop, the report could
        // describe a different build from the one asked for.
        if (const auto other = Lv2Location::otherCopy (format, bundle, MARLUNE_LV2_URI); other != juce::File())
            return fail ("the LV2 host would load the copy at " + other.getFullPathName() + " instead of " + bundle.getFullPathName());

        // Found already when the bundle sits in a default folder.
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, MARLUNE_LV2_URI);
        if (found.isEmpty())
        {
            // The search path is the folder that holds bundles, not the bundle itself: for
            // /tmp/out/A.lv2 it is /tmp/out, searched without descending further.
            format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false);
            format.findAllTypesForFile (found, MARLUNE_LV2_URI);
        }
        if (found.isEmpty())
            return fail (juce::String ("no LV2 plug-in ") + MARLUNE_LV2_URI + " found in " + bundle.getFullPathName());
        return show (bundle, format, *found[0]);
    }

    // Later options replace earlier ones, so "--lv2 a --clap b" opens b as CLAP. With no arguments
    // the default VST3 bundle is used.
    int run (const juce::StringArray& args)
    {
        auto plugin = Vst3Location::defaultBundle();
        juce::String option ("--plugin");

        for (int i = 0; i < args.size(); ++i)
        {
            // An option given last, without a path, fails this test and ends up reported as an
            // unknown argument.
            if ((args[i] == "--plugin" || args[i] == "--lv2" || args[i] == "--clap") && i + 1 < args.size())
            {
                option = args[i];
                // A relative path is taken from the working directory; an absolute one is used as
                // it is. The increment skips the path, so the loop doesn't read it as an option.
                plugin = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
            }
            else if (args[i] == "--help" || args[i] == "-h")
            {
                std::cout << usage << std::endl;
                return 0;
            }
            else
                return fail ("unknown argument '" + args[i] + "' (" + usage + ")");
        }

        if (! plugin.exists())
            return fail ("no plug-in at " + plugin.getFullPathName());

        if (option == "--lv2")
            return showLv2 (plugin);
        return option == "--clap" ? showClap (plugin) : showVst3 (plugin);
    }
} // namespace

int main (int argc, char** argv)
{
    // Declared first so that it is destroyed last: JUCE's message manager must exist for as long
    // as run() has plug-ins loaded.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    return run (args);
}
