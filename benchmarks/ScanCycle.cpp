/*
 * Runs one complete scan of a CLAP or VST3 module and splits its cost into four consecutive laps.
 * Both scans take the same path: open the module through PluginModule, enter it, find a class in
 * its factory, create and initialise the object, then undo all of that in reverse. Each lap.into()
 * ends one phase and starts the next, so the checks in between are timed too. Once a module has
 * been entered, a failure leaves it again before throwing, and unwinding closes the library.
 */
#include "ScanCycle.h"

#include "PluginModule.h"
#include "Vst3ScanHost.h"

#include <clap/entry.h>
#include <clap/host.h>
#include <clap/plugin-factory.h>
#include <clap/plugin.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <stdexcept>

namespace
{
using Clock = std::chrono::steady_clock;

/** Wall and process CPU seconds since the last lap (or since construction). */
class Lap
{
public:
    void into (double& wall, double& cpu)
    {
        // One reading of each clock ends this lap and starts the next, so no time is lost between
        // phases: calls 2 ms and 5 ms after construction report 2 ms and 3 ms.
        const auto now = Clock::now();
        const auto cpuNow = std::clock();
        wall = std::chrono::duration<double> (now - last).count();
        cpu = (double) (cpuNow - lastCpu) / CLOCKS_PER_SEC;
        last = now;
        lastCpu = cpuNow;
    }

private:
    Clock::time_point last = Clock::now();
    std::clock_t lastCpu = std::clock();
};

// The cast is unchecked: Function has to match the export's real signature. Callers test the
// result for null before calling it.
template <typename Function>
Function symbolOf (const PluginModule& module, const char* name)
{
    return reinterpret_cast<Function> (module.getSymbol (name));
}

// A host that offers no extensions: what a scan needs, and the least a plug-in must cope with.
const void* CLAP_ABI noHostExtension (const clap_host*, const char*)
{
    return nullptr;
}

// One function serves the restart, process and callback requests. The scan never activates the
// plug-in, so there is nothing to act on.
void CLAP_ABI ignoreHostRequest (const clap_host*) {}

// Static lifetime matters because the plug-in is handed this object's address and may use it until
// it is destroyed.
const clap_host scanHost { CLAP_VERSION_INIT, nullptr, "marlune-scan-benchmarks", "Calvenro", "", "1.0.0", noHostExtension, ignoreHostRequest, ignoreHostRequest, ignoreHostRequest };

#if defined(_WIN32)
using EntryFunction = bool (*)();
constexpr const char* moduleEntryName = "InitDll";
constexpr const char* moduleExitName = "ExitDll";
#else
using EntryFunction = bool (*) (void*);
constexpr const char* moduleEntryName = "ModuleEntry";
constexpr const char* moduleExitName = "ModuleExit";
#endif
using ExitFunction = bool (*)();
using FactoryFunction = Steinberg::IPluginFactory*(PLUGIN_API*) ();

// Hides the one difference in the call: only the entry outside Windows takes the loader's handle.
bool enterModule (EntryFunction entry, [[maybe_unused]] const PluginModule& module)
{
#if defined(_WIN32)
    return entry();
#else
    return entry (module.getNativeHandle());
#endif
}
} // namespace

namespace ScanCycle
{
Phases scanClap (const std::string& clapFile)
{
    Phases phases;
    // Started before the module is opened, so the loader's work counts as load.
    Lap lap;

    PluginModule module (clapFile);
    const auto* entry = static_cast<const clap_plugin_entry*> (module.getSymbol ("clap_entry"));
    if (entry == nullptr || ! clap_version_is_compatible (entry->clap_version))
        throw std::runtime_error (clapFile + " has no compatible clap_entry");
    // CLAP pairs deinit with a successful init only, so this failure throws without calling it.
    if (! entry->init (clapFile.c_str()))
        throw std::runtime_error (clapFile + ": clap_entry.init failed");

    const auto* factory = static_cast<const clap_plugin_factory*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    // Only the first plug-in is scanned. A missing factory and an empty one both end up as a null
    // descriptor, handled by the one branch below.
    const auto* descriptor = factory != nullptr && factory->get_plugin_count (factory) > 0 ? factory->get_plugin_descriptor (factory, 0) : nullptr;
    if (descriptor == nullptr)
    {
        entry->deinit();
        throw std::runtime_error (clapFile + " offers no plug-in");
    }
    lap.into (phases.wall.load, phases.cpu.load);

    const auto* plugin = factory->create_plugin (factory, &scanHost, descriptor->id);
    if (plugin == nullptr || ! plugin->init (plugin))
    {
        // A plug-in whose init failed still has to be destroyed, and before deinit.
        if (plugin != nullptr)
            plugin->destroy (plugin);
        entry->deinit();
        throw std::runtime_error (clapFile + ": the plug-in was not created or did not initialise");
    }
    lap.into (phases.wall.create, phases.cpu.create);

    plugin->destroy (plugin);
    lap.into (phases.wall.destroy, phases.cpu.destroy);

    // deinit is code inside the module, so it has to run before the close.
    entry->deinit();
    // Closed explicitly so that unloading falls into this lap and isLoaded() below sees its
    // result.
    module.close();
    lap.into (phases.wall.unload, phases.cpu.unload);

    phases.stayedLoaded = PluginModule::isLoaded (clapFile);
    return phases;
}

Phases scanVst3 (const std::string& bundleOrModule)
{
    using namespace Steinberg;

    // Resolved before the lap starts, so looking at the file system is not timed.
    const auto binary = vst3ModuleBinary (bundleOrModule);
    Phases phases;
    Lap lap;

    PluginModule module (binary);
    const auto moduleEntry = symbolOf<EntryFunction> (module, moduleEntryName);
    const auto moduleExit = symbolOf<ExitFunction> (module, moduleExitName);
    const auto getFactory = symbolOf<FactoryFunction> (module, "GetPluginFactory");
    if (moduleEntry == nullptr || moduleExit == nullptr || getFactory == nullptr)
        throw std::runtime_error (binary + " lacks " + moduleEntryName + ", " + moduleExitName + " or GetPluginFactory");
    if (! enterModule (moduleEntry, module))
        throw std::runtime_error (binary + ": " + moduleEntryName + " failed");

    auto* factory = getFactory();
    if (factory == nullptr)
    {
        // The entry succeeded, so the exit is owed even without a factory to release.
        moduleExit();
        throw std::runtime_error (binary + ": GetPluginFactory answered nothing");
    }

    // Any failure from here on gives the factory back before the module's exit, as a whole scan does.
    const auto leave = [&] (const std::string& error)
    {
        factory->release();
        moduleExit();
        throw std::runtime_error (binary + ": " + error);
    };

    TUID componentClass {};
    bool found = false;
    // Stops at the first audio effect class; with a controller at index 0 and the effect at 1, the
    // loop ends after i = 1.
    for (int32 i = 0; i < factory->countClasses() && ! found; ++i)
    {
        PClassInfo info {};
        found = factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0;
        if (found)
            std::memcpy (componentClass, info.cid, sizeof (TUID));
    }
    // leave() always throws, so past this point componentClass holds a real class ID.
    if (! found)
        leave ("the factory has no audio effect class");
    lap.into (phases.wall.load, phases.cpu.load);

    // Has to outlive the component, which receives its address in initialize().
    Vst3ScanHost hostContext;
    void* object = nullptr;
    // Both IDs are 16 raw bytes passed through a character pointer type, not text.
    if (factory->createInstance (reinterpret_cast<FIDString> (componentClass), reinterpret_cast<FIDString> (Vst::IComponent_iid), &object) != kResultOk
        || object == nullptr)
        leave ("createInstance of the component failed");

    auto* component = static_cast<Vst::IComponent*> (object);
    if (component->initialize (&hostContext) != kResultOk)
    {
        // Nothing was initialised, so the component is released without terminate().
        component->release();
        leave ("the component did not initialise");
    }
    lap.into (phases.wall.create, phases.cpu.create);

    // terminate() undoes initialize() and has to come while the reference is still held.
    component->terminate();
    component->release();
    lap.into (phases.wall.destroy, phases.cpu.destroy);

    // The factory lives in the module, so it goes before the exit, and both go before the library
    // is closed.
    factory->release();
    moduleExit();
    module.close();
    lap.into (phases.wall.unload, phases.cpu.unload);

    phases.stayedLoaded = PluginModule::isLoaded (binary);
    return phases;
}

std::string vst3ModuleBinary (const std::string& bundleOrModule)
{
    const auto path = std::filesystem::u8path (bundleOrModule);
    // Anything but a directory is returned as it is, even a path that does not exist; that one
    // fails later, when it is loaded.
    if (! std::filesystem::is_directory (path))
        return bundleOrModule;

#if defined(_WIN32)
    const auto binary = path / "Contents" / (MARLUNE_VST3_ARCHITECTURE "-win") / path.filename();
#else
    // With "x86_64" as the architecture, Foo.vst3 gives Foo.vst3/Contents/x86_64-linux/Foo.so.
    const auto binary = path / "Contents" / (MARLUNE_VST3_ARCHITECTURE "-linux") / path.filename().replace_extension (".so");
#endif
    return binary.u8string();
}
} // namespace ScanCycle
