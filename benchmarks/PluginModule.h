#pragma once

#include <string>

/** A plug-in's shared library, opened and closed with the platform's own loader as a host's
    scanner does, so that what is timed is the module's own cost and nothing of a framework in
    the host. Throws std::runtime_error when the library cannot be opened.
*/
class PluginModule
{
public:
    explicit PluginModule (const std::string& path);
    ~PluginModule();

    PluginModule (const PluginModule&) = delete;
    PluginModule& operator= (const PluginModule&) = delete;

    /** The exported symbol, or nullptr. */
    void* getSymbol (const char* name) const;

    /** What the platform's loader returned: a Linux VST3 module wants it in ModuleEntry. */
    void* getNativeHandle() const noexcept { return handle; }

    void close();

    /** Whether the file is mapped in this process; after close(), whether the loader kept it. */
    static bool isLoaded (const std::string& path);

private:
    void* handle = nullptr;
};
