/*
 * Loads a shared library, finds its exported clap_entry and keeps track of whether that entry is
 * initialised. Three small functions hide the platform's loader from the class. The flag
 * initialised gates the rest: the factory and descriptor are given only while it is set, and
 * deinit runs only after an init that answered true.
 */
#include "ClapModule.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace
{
// A function-local static is built at first use, so it does not depend on the order in which other
// globals are set up.
std::string& pluginPath()
{
    static std::string path;
    return path;
}

#if defined(_WIN32)
void* openLibrary (const std::string& path, std::string& error)
{
    // Asks for the length only. With -1 the count includes the terminator, so "abc" gives 4.
    const auto length = MultiByteToWideChar (CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide ((size_t) (length > 0 ? length : 1), L'\0');
    MultiByteToWideChar (CP_UTF8, 0, path.c_str(), -1, wide.data(), length);
    auto* handle = (void*) LoadLibraryW (wide.c_str());
    if (handle == nullptr)
        error = "LoadLibrary failed with error " + std::to_string (GetLastError());
    return handle;
}

void* findSymbol (void* handle, const char* name) { return (void*) GetProcAddress ((HMODULE) handle, name); }
void closeLibrary (void* handle) { FreeLibrary ((HMODULE) handle); }
#else
void* openLibrary (const std::string& path, std::string& error)
{
    // Every undefined reference must resolve now: a module that loads only lazily fails here.
    auto* handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        if (const auto* message = dlerror())
            error = message;
    return handle;
}

void* findSymbol (void* handle, const char* name) { return dlsym (handle, name); }
void closeLibrary (void* handle) { dlclose (handle); }
#endif
} // namespace

const std::string& ClapModule::getPluginPath()
{
    return pluginPath();
}

void ClapModule::setPluginPath (const std::string& newPath)
{
    pluginPath() = newPath;
}

ClapModule::ClapModule (const std::string& pathIn)
    : path (pathIn)
{
    std::string why;
    handle = openLibrary (path, why);
    if (handle == nullptr)
    {
        error = "cannot open " + path + ": " + why;
        return;
    }

    entry = static_cast<const clap_plugin_entry*> (findSymbol (handle, "clap_entry"));
    if (entry == nullptr || ! clap_version_is_compatible (entry->clap_version) || entry->init == nullptr
        || entry->deinit == nullptr || entry->get_factory == nullptr)
    {
        error = path + " has no usable clap_entry";
        // Cleared so that a later initialise() answers false instead of calling into an unusable
        // entry.
        entry = nullptr;
        return;
    }

    if (! initialise())
        error = path + ": clap_entry.init answered false";
}

ClapModule::~ClapModule()
{
    // deinit comes before the close, since entry points into the library.
    deinitialise();
    if (handle != nullptr)
        closeLibrary (handle);
}

bool ClapModule::initialise()
{
    if (entry == nullptr || initialised)
        return false;
    // A false answer leaves the flag unset, so deinitialise() will not call deinit for it.
    initialised = entry->init (path.c_str());
    return initialised;
}

bool ClapModule::deinitialise()
{
    if (! initialised)
        return false;
    entry->deinit();
    initialised = false;
    return true;
}

const clap_plugin_factory* ClapModule::getPluginFactory() const
{
    // Asked for anew each time, so no factory pointer is kept here across a deinit.
    return initialised ? static_cast<const clap_plugin_factory*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID)) : nullptr;
}

const clap_plugin_descriptor* ClapModule::getFirstDescriptor() const
{
    const auto* factory = getPluginFactory();
    return factory != nullptr && factory->get_plugin_count (factory) > 0 ? factory->get_plugin_descriptor (factory, 0) : nullptr;
}
