#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <iostream>

// What every command-line program of ours does around its own work.
namespace CommandLineTool
{
/** A reason to stop, with a one-line message for the user; exit code 2 marks a usage error. */
struct Failure
{
    juce::String message;
    int exitCode = 1;
};

/** The body of main(): the arguments as text, the framework set up, and a Failure reported on the
    error stream as "tool: message" (after a usage error followed by the usage, when one is given)
    with its exit code.
*/
inline int run (const char* toolName,
                int argc,
                char** argv,
                const std::function<int (const juce::StringArray&)>& body,
                const char* usageAfterUsageErrors = nullptr)
{
    const juce::ScopedJuceInitialiser_GUI framework;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    try
    {
        return body (args);
    }
    catch (const Failure& failure)
    {
        std::cerr << toolName << ": " << failure.message;
        if (failure.exitCode == 2 && usageAfterUsageErrors != nullptr)
            std::cerr << " (" << usageAfterUsageErrors << ")";
        std::cerr << std::endl;
        return failure.exitCode;
    }
}
} // namespace CommandLineTool
