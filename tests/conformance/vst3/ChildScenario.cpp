/*
 * Runs one named gtest scenario in a separate process, so that a crash or hang there reaches the
 * parent as a failed assertion. The parent stores both paths with setProgram before runInChild
 * builds its command from them, then judges the output together with the exit code. In the child,
 * enterChildMode installs crash reporters and a time limit, whose "child:" lines gist picks out
 * for the failure message.
 */
#include "ChildScenario.h"

#include "ChildRun.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace
{
// Built on the first call, so it is usable even during static initialisation; empty until
// setProgram writes through the reference.
std::string& programFile()
{
    static std::string file;
    return file;
}

std::string& pluginFile()
{
    static std::string file;
    return file;
}

#if defined(_WIN32)
LONG WINAPI sayException (EXCEPTION_POINTERS* exception)
{
    std::fprintf (stderr, "child: exception 0x%08lx\n", (unsigned long) exception->ExceptionRecord->ExceptionCode);
    std::fflush (stderr);
    return EXCEPTION_EXECUTE_HANDLER;
}
#else
void saySignal (int signal)
{
    // Only what a signal handler may call.
    const char* name = signal == SIGSEGV ? "SIGSEGV" : signal == SIGABRT ? "SIGABRT"
                                                   : signal == SIGBUS    ? "SIGBUS"
                                                   : signal == SIGFPE    ? "SIGFPE"
                                                                         : "SIGILL";
    // An array, not a pointer, so that sizeof gives the length: 18 with the terminator, 17
    // written.
    const char prefix[] = "child: killed by ";
    [[maybe_unused]] auto written = write (STDERR_FILENO, prefix, sizeof (prefix) - 1);
    written = write (STDERR_FILENO, name, std::strlen (name));
    written = write (STDERR_FILENO, "\n", 1);
    // The default action comes back first, so that the raised signal ends the process instead of
    // entering this handler again.
    std::signal (signal, SIG_DFL);
    std::raise (signal);
}
#endif

// What the child said that tells why: its failures, else its last lines.
std::string gist (const juce::String& output)
{
    juce::StringArray lines;
    lines.addLines (output);
    juce::StringArray kept;
    // Once a line is kept, those after it that don't start with "[" follow, which brings in the
    // message below a "Failure"; 30 lines at most.
    for (int i = 0; i < lines.size() && kept.size() < 30; ++i)
        if (lines[i].contains ("Failure") || lines[i].startsWith ("child:") || (! kept.isEmpty() && ! lines[i].startsWith ("[")))
            kept.add (lines[i]);
    // Of 40 lines without a match, 28 to 39 are kept; jmax stops the start going negative when
    // there are fewer than 12.
    if (kept.isEmpty())
        for (int i = juce::jmax (0, lines.size() - 12); i < lines.size(); ++i)
            kept.add (lines[i]);
    return kept.joinIntoString ("\n").toStdString();
}
} // namespace

namespace ChildScenario
{
void setProgram (const std::string& program, const std::string& plugin)
{
    programFile() = program;
    pluginFile() = plugin;
}

const std::string& getProgram()
{
    return programFile();
}

void enterChildMode()
{
#if defined(_WIN32)
    SetUnhandledExceptionFilter (sayException);
#else
    for (const auto signal : { SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL })
        std::signal (signal, saySignal);
#endif
    // A scenario that hangs ends the child with a word, not at the parent's timeout.
    std::thread ([]
                 {
                     std::this_thread::sleep_for (std::chrono::seconds (100));
                     std::fprintf (stderr, "child: no end within 100 s\n");
                     std::fflush (stderr);
                     // _Exit skips static destructors and atexit handlers, which could block on
                     // whatever hangs.
                     std::_Exit (4); })
        .detach();
}

::testing::AssertionResult runInChild (const std::string& name)
{
    juce::StringArray command;
    command.add (juce::String (programFile()));
    // gtest passes over DISABLED_ tests in an ordinary run; the flag added next lets this one run.
    command.add ("--gtest_filter=DISABLED_ChildScenario." + juce::String (name));
    command.add ("--gtest_also_run_disabled_tests");
    command.add ("--plugin=" + juce::String (pluginFile()));
    command.add ("--child");
    const auto result = ChildRun::run (command);
    // The exit code alone is not enough, as a filter matching no test can still exit with 0.
    const auto passed = result.output.contains ("[  PASSED  ] 1 test.") && ! result.output.contains ("[  FAILED  ]");
    if (passed && result.exitCode == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the child running " << name << (passed ? " passed it but " : " ") << "ended with exit code " << result.exitCode
                                         << ":\n"
                                         << gist (result.output);
}
} // namespace ChildScenario
