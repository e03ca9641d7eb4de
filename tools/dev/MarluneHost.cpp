// marlune-host: loads the Qyx Marlune VST3 (or LV2, or CLAP) as a DAW does and prints what the host sees.
#include "CommandLineTool.h"
#include "PluginLoader.h"
#include "Vst3Location.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

namespace
{
constexpr auto usage = "usage: marlune-host [--plugin PATH.vst3 | --lv2 PATH.lv2 | --clap PATH.clap]";

// Failure leaves by exception, so a normal return is always 0. The instance is local and is gone
// before the loader that run holds.
int show (const PluginLoader& loader)
{
    juce::String error;
    auto instance = loader.createInstance (error);
    if (instance == nullptr)
        throw CommandLineTool::Failure { "cannot create the plug-in: " + error };

    // Filled in from the live instance, so the name, vendor and version are what the loaded
    // plug-in reports about itself.
    juce::PluginDescription d;
    instance->fillInPluginDescription (d);

    // The instance's own buses: what a DAW connects, whatever the scan's description says.
    const auto buses = [&instance] (bool isInput)
    {
        juce::StringArray names;
        for (int i = 0; i < instance->getBusCount (isInput); ++i)
            names.add (instance->getChannelLayoutOfBus (isInput, i).getDescription());
        return names.joinIntoString (", ");
    };

    std::cout << "Plug-in:   " << loader.getFile().getFullPathName() << " (" << loader.getFormatName() << ")\n"
              << "Name:      " << d.name << "\n"
              << "Vendor:    " << d.manufacturerName << "\n"
              << "Version:   " << d.version << "\n"
              << "Category:  " << d.category << "\n"
              << "Channels:  " << instance->getTotalNumInputChannels() << " in (" << buses (true) << "), "
              << instance->getTotalNumOutputChannels() << " out (" << buses (false) << ")\n"
              << "Parameters:\n";

    // Parameter values are normalised, so the texts for 0.0 and 1.0 are the two ends of the range
    // in the plug-in's own wording.
    for (auto* p : instance->getParameters())
    {
        const auto v = p->getValue();
        std::cout << "  " << p->getName (64).paddedRight (' ', 12) << " = " << p->getText (v, 32)
                  << "  (range " << p->getText (0.0f, 32) << " .. " << p->getText (1.0f, 32) << ")"
                  << (p == instance->getBypassParameter() ? "  [host bypass]" : "") << "\n";
    }

    // Saves the state and hands the same bytes straight back, as a DAW does when a project is
    // stored and reopened.
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    instance->setStateInformation (state.getData(), (int) state.getSize());
    std::cout << "State:     " << state.getSize() << " bytes, restored" << std::endl;
    return 0;
}

int run (const juce::StringArray& args)
{
    // With no arguments the default bundle is used, and the option's starting value makes the
    // format check below expect a VST3.
    auto plugin = Vst3Location::defaultBundle();
    juce::String option ("--plugin");

    for (int i = 0; i < args.size(); ++i)
    {
        // An option in last place has no path after it, so it falls through to the
        // unknown-argument failure. The path is consumed by ++i, and if several options are given
        // the last one wins.
        if ((args[i] == "--plugin" || args[i] == "--lv2" || args[i] == "--clap") && i + 1 < args.size())
        {
            option = args[i];
            plugin = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
        }
        else if (args[i] == "--help" || args[i] == "-h")
        {
            std::cout << usage << std::endl;
            return 0;
        }
        else
            throw CommandLineTool::Failure { "unknown argument '" + args[i] + "' (" + usage + ")", 2 };
    }

    // Tests exists() and not existsAsFile(), because a plug-in bundle can be a folder.
    if (! plugin.exists())
        throw CommandLineTool::Failure { "no plug-in at " + plugin.getFullPathName() };

    const PluginLoader loader (plugin, "marlune-host");
    const auto expected = option == "--lv2" ? PluginLoader::Format::lv2 : option == "--clap" ? PluginLoader::Format::clap
                                                                                             : PluginLoader::Format::vst3;
    // Checked before the loader's own problem, so a wrong option is reported as a usage error:
    // --lv2 with a .vst3 path ends with code 2, while a loading problem ends with code 1.
    if (loader.getFormat() != expected)
        throw CommandLineTool::Failure { option + " names " + plugin.getFullPathName() + ", which is a " + loader.getFormatName() + " file (" + usage + ")", 2 };
    if (loader.getProblem().isNotEmpty())
        throw CommandLineTool::Failure { loader.getProblem() };
    return show (loader);
}
} // namespace

int main (int argc, char** argv)
{
    // No usage text is passed on, because the usage failures thrown above already carry it in
    // their messages; passing it would print it twice.
    return CommandLineTool::run ("marlune-host", argc, argv, run);
}
