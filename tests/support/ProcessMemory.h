#pragma once

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
#ifndef PSAPI_VERSION
#define PSAPI_VERSION 2 // GetProcessMemoryInfo from kernel32, no psapi.dll to link
#endif
#include <windows.h>
// psapi.h needs windows.h first.
#include <psapi.h>
#else
#include <unistd.h>
#endif

namespace ProcessMemory
{
/** The test process's resident memory in bytes, or 0 where it cannot be read. */
inline juce::int64 residentBytes()
{
#if JUCE_WINDOWS
    PROCESS_MEMORY_COUNTERS counters {};
    if (GetProcessMemoryInfo (GetCurrentProcess(), &counters, sizeof (counters)))
        return (juce::int64) counters.WorkingSetSize;
    return 0;
#else
    // statm: total size, then resident size, in pages.
    const auto fields = juce::StringArray::fromTokens (juce::File ("/proc/self/statm").loadFileAsString(), false);
    return fields.size() > 1 ? fields[1].getLargeIntValue() * (juce::int64) sysconf (_SC_PAGESIZE) : 0;
#endif
}
} // namespace ProcessMemory
