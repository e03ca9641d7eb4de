// The module's entry point and its factory of one plug-in.
#include "ClapPlugin.h"

#include <cstring>

namespace
{
uint32_t getPluginCount (const clap_plugin_factory*)
{
    return 1;
}

// Null past the only index.
const clap_plugin_descriptor* getPluginDescriptor (const clap_plugin_factory*, uint32_t index)
{
    return index == 0 ? &ClapPlugin::descriptor : nullptr;
}

// Refuses before anything is allocated: a foreign id, an incompatible CLAP version, or a host
// without get_extension, which init() calls unconditionally. The new object has no owner here; it
// lives until the host calls its destroy callback, which deletes it.
const clap_plugin* createPlugin (const clap_plugin_factory*, const clap_host* host, const char* id)
{
    if (host == nullptr || id == nullptr || std::strcmp (id, ClapPlugin::descriptor.id) != 0
        || ! clap_version_is_compatible (host->clap_version) || host->get_extension == nullptr)
        return nullptr;

    return (new ClapPlugin (*host, ClapPlugin::descriptor))->getClapPlugin();
}

const clap_plugin_factory factory { getPluginCount, getPluginDescriptor, createPlugin };

bool initialise (const char*)
{
    return true;
}

void deinitialise() {}

// The returned table is static, so the host does not free it.
const void* getFactory (const char* id)
{
    return id != nullptr && std::strcmp (id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr;
}
} // namespace

extern "C" CLAP_EXPORT const clap_plugin_entry clap_entry { CLAP_VERSION_INIT, initialise, deinitialise, getFactory };
