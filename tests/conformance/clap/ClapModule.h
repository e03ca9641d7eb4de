#pragma once

#include "ClapApi.h"

#include <string>

/** One .clap file opened as a strict host opens it: every reference bound at load (RTLD_NOW,
    LoadLibrary on Windows), clap_entry found and initialised with the file's path. The entry is
    deinitialised and the file closed when this goes. Main thread only.
*/
class ClapModule
{
public:
    explicit ClapModule (const std::string& path);
    ~ClapModule();

    /** The file this run checks: --plugin=PATH, MARLUNE_CONFORMANCE_PLUGIN or the build's .clap. */
    static const std::string& getPluginPath();
    static void setPluginPath (const std::string&);

    /** Opened, clap_entry found and its init answered true. */
    bool isReady() const noexcept { return initialised; }
    const std::string& getError() const noexcept { return error; }

    const clap_plugin_entry& getEntry() const noexcept { return *entry; }
    const clap_plugin_factory* getPluginFactory() const;
    const clap_plugin_descriptor* getFirstDescriptor() const;

    /** deinit, then init again: a host that rescans without unloading. */
    bool deinitialise();
    bool initialise();

    ClapModule (const ClapModule&) = delete;
    ClapModule& operator= (const ClapModule&) = delete;

private:
    std::string path, error;
    void* handle = nullptr;
    const clap_plugin_entry* entry = nullptr;
    bool initialised = false;
};
