/*
 * Wraps one library handle in two parallel implementations, LoadLibraryW and FreeLibrary on
 * Windows, dlopen and dlclose elsewhere. Construction either yields a non-null handle or throws.
 * close() clears the handle and the destructor goes through close() as well, so closing explicitly
 * before destruction still gives up the reference once.
 */
#include "PluginModule.h"

#include <stdexcept>

#if defined(_WIN32)
#include <filesystem>
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#if defined(_WIN32)
PluginModule::PluginModule (const std::string& path)
    : handle (LoadLibraryW (std::filesystem::u8path (path).c_str()))
{
    if (handle == nullptr)
        throw std::runtime_error ("cannot load " + path + " (error " + std::to_string (GetLastError()) + ")");
}

void* PluginModule::getSymbol (const char* name) const
{
    return handle != nullptr ? reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (handle), name)) : nullptr;
}

void PluginModule::close()
{
    if (handle != nullptr)
        FreeLibrary (static_cast<HMODULE> (handle));
    handle = nullptr;
}

bool PluginModule::isLoaded (const std::string& path)
{
    // GetModuleHandleW adds no reference, so there is nothing to give back here.
    return GetModuleHandleW (std::filesystem::u8path (path).c_str()) != nullptr;
}
#else
// RTLD_NOW binds every function while opening, so that cost falls into the load and an unresolved
// symbol fails here, not at a later call.
PluginModule::PluginModule (const std::string& path)
    : handle (dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL))
{
    if (handle == nullptr)
    {
        const char* reason = dlerror();
        throw std::runtime_error ("cannot load " + path + ": " + (reason != nullptr ? reason : "unknown error"));
    }
}

void* PluginModule::getSymbol (const char* name) const
{
    return handle != nullptr ? dlsym (handle, name) : nullptr;
}

void PluginModule::close()
{
    if (handle != nullptr)
        dlclose (handle);
    handle = nullptr;
}

bool PluginModule::isLoaded (const std::string& path)
{
    // RTLD_NOLOAD finds a mapped module without loading it, and counts one more reference.
    void* existing = dlopen (path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (existing == nullptr)
        return false;
    // Without this the query's own reference would keep the module mapped.
    dlclose (existing);
    return true;
}
#endif

PluginModule::~PluginModule()
{
    close();
}
