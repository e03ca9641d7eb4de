#pragma once

#include "Vst3Api.h"

#include <string>

/** One .vst3 bundle's module opened as a strict host opens it: every reference bound at load
    (dlopen RTLD_NOW, LoadLibraryW on Windows), the module entry called (ModuleEntry with the
    library's handle, InitDll on Windows) and GetPluginFactory asked once. The factory's
    reference goes back, the module exit is called and the library closed when this goes.
    Main thread only.
*/
class Vst3Module
{
public:
    explicit Vst3Module (const std::string& bundle);
    ~Vst3Module();

    /** The bundle this run checks: --plugin=PATH, MARLUNE_CONFORMANCE_PLUGIN or the build's. */
    static const std::string& getPluginPath();
    static void setPluginPath (const std::string&);

    /** The module file inside a bundle (a file given instead is the module itself). */
    static std::string moduleFileOf (const std::string& bundle);

    /** Opened, entered and a factory given. */
    bool isReady() const noexcept { return (bool) factory; }
    const std::string& getError() const noexcept { return error; }

    /** The factory this module object holds a reference to. */
    Steinberg::IPluginFactory* getFactory() const noexcept { return factory.get(); }

    /** GetPluginFactory called again: a reference of the caller's own. */
    Vst3::Ref<Steinberg::IPluginFactory> takeFactory() const;

    /** Gives this object's factory reference back now: what release() answered. */
    Steinberg::uint32 releaseFactory() { return factory.reset(); }

    /** The class identifiers of the factory's audio effect and of its controller class. */
    bool findClasses (Steinberg::TUID component, Steinberg::TUID controller) const;

    Vst3Module (const Vst3Module&) = delete;
    Vst3Module& operator= (const Vst3Module&) = delete;

private:
    std::string path, error;
    void* library = nullptr;
    bool (*moduleExit)() = nullptr;
    Steinberg::IPluginFactory*(PLUGIN_API* getPluginFactory)() = nullptr;
    bool entered = false;
    Vst3::Ref<Steinberg::IPluginFactory> factory;
};
