#pragma once

#include <string>

/** One scan of a plug-in as a host's scanner makes it, through the format's own interface and
    the platform's loader alone, timed phase by phase. Each function throws std::runtime_error
    naming the step that failed.
*/
namespace ScanCycle
{
/** Seconds spent in each phase of one scan. */
struct Times
{
    double load = 0.0; // open the module, its entry point, the factory and its one class
    double create = 0.0; // create the plug-in and initialise it
    double destroy = 0.0; // terminate and destroy it
    double unload = 0.0; // release the factory, the module's exit, close the module

    double total() const noexcept { return load + create + destroy + unload; }
};

struct Phases
{
    Times wall;
    Times cpu; // of the whole process, every thread the plug-in started included (std::clock)
    bool stayedLoaded = false; // the loader kept the module mapped after it was closed
};

/** load, clap_entry->init, the plug-in factory, create_plugin, init, destroy, deinit, unload. */
Phases scanClap (const std::string& clapFile);

/** load, the module's entry, GetPluginFactory, the audio-effect class, createInstance of its
    IComponent, initialize, terminate, release, the factory's release, the module's exit, unload. */
Phases scanVst3 (const std::string& bundleOrModule);

/** The binary a host loads: a bundle's Contents/<architecture>/ module, or the path itself
    when it names a file. */
std::string vst3ModuleBinary (const std::string& bundleOrModule);
} // namespace ScanCycle
