/*
 * Opens a plug-in's library, runs its entry function and takes its factory, with one small set of
 * library functions for Windows and another for the rest. The constructor reports trouble through
 * the error text and leaves the factory empty, so callers ask isReady() first. Going away runs the
 * other way round: factory, module exit, library.
 */
#include "Vst3Module.h"

#include <filesystem>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

using namespace Steinberg;

namespace
{
// A static inside a function exists from its first use, whatever the order in which other globals
// are set up. It is empty until setPluginPath() is called.
std::string& pluginPath()
{
    static std::string path;
    return path;
}

#if defined(_WIN32)
void* openLibrary (const std::string& path, std::string& why)
{
    const auto wide = std::filesystem::u8path (path).wstring();
    auto* handle = (void*) LoadLibraryW (wide.c_str());
    if (handle == nullptr)
        why = "LoadLibraryW failed with error " + std::to_string (GetLastError());
    return handle;
}

void* findSymbol (void* library, const char* name) { return (void*) GetProcAddress ((HMODULE) library, name); }
void closeLibrary (void* library) { FreeLibrary ((HMODULE) library); }
#else
void* openLibrary (const std::string& path, std::string& why)
{
    // Every undefined reference must resolve now: a module that loads only lazily fails here.
    auto* handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // The reason stays empty if dlerror() has none to give; reading it also clears it.
    if (handle == nullptr)
        if (const auto* message = dlerror())
            why = message;
    return handle;
}

void* findSymbol (void* library, const char* name) { return dlsym (library, name); }
void closeLibrary (void* library) { dlclose (library); }
#endif
} // namespace

const std::string& Vst3Module::getPluginPath()
{
    return pluginPath();
}

void Vst3Module::setPluginPath (const std::string& newPath)
{
    pluginPath() = newPath;
}

std::string Vst3Module::moduleFileOf (const std::string& bundle)
{
    const auto path = std::filesystem::u8path (bundle);
    // A path that is no directory, even one that does not exist, comes back unchanged, and opening
    // it then gives the error. On Linux the directory a/Foo.vst3 gives
    // a/Foo.vst3/Contents/x86_64-linux/Foo.so; on Windows the inner file keeps the name Foo.vst3.
    if (! std::filesystem::is_directory (path))
        return bundle;
#if defined(_WIN32)
    return (path / "Contents" / "x86_64-win" / path.filename()).u8string();
#else
    return (path / "Contents" / "x86_64-linux" / path.filename().replace_extension (".so")).u8string();
#endif
}

Vst3Module::Vst3Module (const std::string& bundle)
    : path (moduleFileOf (bundle))
{
    std::string why;
    library = openLibrary (path, why);
    if (library == nullptr)
    {
        error = "cannot open " + path + ": " + why;
        return;
    }

#if defined(_WIN32)
    const auto entry = reinterpret_cast<bool (*)()> (findSymbol (library, "InitDll"));
    moduleExit = reinterpret_cast<bool (*)()> (findSymbol (library, "ExitDll"));
    entered = entry != nullptr && entry();
#else
    const auto entry = reinterpret_cast<bool (*) (void*)> (findSymbol (library, "ModuleEntry"));
    moduleExit = reinterpret_cast<bool (*)()> (findSymbol (library, "ModuleExit"));
    entered = entry != nullptr && entry (library);
#endif
    getPluginFactory = reinterpret_cast<IPluginFactory*(PLUGIN_API*) ()> (findSymbol (library, "GetPluginFactory"));
    if (entry == nullptr || moduleExit == nullptr || getPluginFactory == nullptr)
    {
        error = path + " lacks its module entry, exit or GetPluginFactory";
        return;
    }
    if (! entered)
    {
        error = path + ": the module entry answered false";
        return;
    }
    // Asked for only after the entry answered true, since takeFactory() gives nothing before that.
    factory = takeFactory();
    if (! factory)
        error = path + ": GetPluginFactory gave nothing";
}

Vst3Module::~Vst3Module()
{
    // release() runs code inside the library, so the factory must go back while the library is
    // still open.
    factory.reset();
    if (entered)
        moduleExit();
    if (library != nullptr)
        closeLibrary (library);
}

// Adopts without addRef(), because GetPluginFactory hands over a reference already counted for the
// caller. Drop it before this module object goes, or its release() would run in a closed library.
Vst3::Ref<IPluginFactory> Vst3Module::takeFactory() const
{
    return getPluginFactory != nullptr && entered ? Vst3::Ref<IPluginFactory>::adopt (getPluginFactory()) : nullptr;
}

// The first class of each category wins: with effect A, controller B and effect C listed, the
// answer is A and B. On false one of the two identifiers may already have been written.
bool Vst3Module::findClasses (TUID component, TUID controller) const
{
    if (! factory)
        return false;
    bool foundComponent = false, foundController = false;
    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        PClassInfo info {};
        if (factory->getClassInfo (i, &info) != kResultOk)
            continue;
        if (std::strcmp (info.category, kVstAudioEffectClass) == 0 && ! foundComponent)
        {
            // The array parameter is really a pointer, so the size has to come from the type TUID
            // and not from the parameter.
            std::memcpy (component, info.cid, sizeof (TUID));
            foundComponent = true;
        }
        else if (std::strcmp (info.category, kVstComponentControllerClass) == 0 && ! foundController)
        {
            std::memcpy (controller, info.cid, sizeof (TUID));
            foundController = true;
        }
    }
    return foundComponent && foundController;
}
