// marlune-host: loads the Qyx Marlune VST3 bundle as a DAW does and prints what the host sees.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <iostream>

#include "Vst3Location.h"

namespace
{
    int fail (const juce::String& message)
    {
        std::cerr << "marlune-host: " << message << std::endl;
        return 1;
    }

    int run (const juce::StringArray& args)
    {
        auto plugin = Vst3Location::defaultBundle();

        for (int i = 0; i < args.size(); ++i)
        {
            if (args[i] == "--plugin" && i + 1 < args.size())
                plugin = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
            else if (args[i] == "--help" || args[i] == "-h")
            {
                std::cout << "usage: marlune-host [--plugin PATH.vst3]" << std::endl;
                return 0;
            }
            else
                return fail ("unknown argument '" + args[i] + "' (usage: marlune-host [--plugin PATH.vst3])");
        }

        if (! plugin.exists())
            return fail ("no plug-in at " + plugin.getFullPathName());

        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, Vst3Location::fileToOpen (plugin).getFullPathName());
        if (found.isEmpty())
            return fail ("no VST3 plug-in class found in " + plugin.getFullPathName());

        const auto& d = *found[0];
        juce::String error;
        auto instance = format.createInstanceFromDescription (d, 44100.0, 512, error);
        if (instance == nullptr)
            return fail ("cannot create the plug-in: " + error);

        // The instance's own buses: what a DAW connects, whatever the scan's description says.
        const auto buses = [&instance] (bool isInput)
        {
            juce::StringArray names;
            for (int i = 0; i < instance->getBusCount (isInput); ++i)
                names.add (instance->getChannelLayoutOfBus (isInput, i).getDescription());
            return names.joinIntoString (", ");
        };

        std::cout << "Plug-in:   " << plugin.getFullPathName() << "\n"
                  << "Name:      " << d.name << "\n"
                  << "Vendor:    " << d.manufacturerName << "\n"
                  << "Version:   " << d.version << "\n"
                  << "Category:  " << d.category << "\n"
                  << "Channels:  " << instance->getTotalNumInputChannels() << " in (" << buses (true) << "), "
                  << instance->getTotalNumOutputChannels() << " out (" << buses (false) << ")\n"
                  << "Parameters:\n";

        for (auto* p : instance->getParameters())
        {
            const auto v = p->getValue();
            std::cout << "  " << p->getName (64).paddedRight (' ', 12) << " = " << p->getText (v, 32)
                      << "  (range " << p->getText (0.0f, 32) << " .. " << p->getText (1.0f, 32) << ")"
                      << (p == instance->getBypassParameter() ? "  [host bypass]" : "") << "\n";
        }

        juce::MemoryBlock state;
        instance->getStateInformation (state);
        instance->setStateInformation (state.getData(), (int) state.getSize());
        std::cout << "State:     " << state.getSize() << " bytes, restored" << std::endl;
        return 0;
    }
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    return run (args);
}
