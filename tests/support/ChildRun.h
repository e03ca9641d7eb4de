#pragma once

#include <juce_core/juce_core.h>

// Runs a command-line tool to its end, for the tests of our tools.
namespace ChildRun
{
struct Result
{
    int exitCode;
    juce::String output; // stdout and stderr together
};

inline Result run (const juce::StringArray& commandLine)
{
    juce::ChildProcess process;
    if (! process.start (commandLine, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "could not start " + commandLine[0] };

    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return { (int) process.getExitCode(), output };
}
} // namespace ChildRun
