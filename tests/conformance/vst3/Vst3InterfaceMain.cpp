// The VST3 level of the conformance suite: one .vst3 bundle driven through the VST3 interfaces
// alone, by a strict host of this program's own. The bundle is the build's unless named by
// --plugin=PATH or MARLUNE_CONFORMANCE_PLUGIN:
//   marlune_vst3_conformance --plugin="build/.../Qyx Marlune.vst3"
// --record=DIR records the fixture (tests/fixtures/vst3) from the bundle into DIR instead.
// --expect-failures passes only when every test run fails: the known faults of a bundle.
#include "ChildScenario.h"
#include "Recorded.h"
#include "Vst3Module.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#if ! defined(_WIN32)
#include "XErrorHandling.h"

#include <X11/Xlib.h>
#endif

namespace
{
/** The tests run that neither failed nor were skipped, and those skipped, by name. */
std::vector<std::string> testsThat (bool skipped)
{
    std::vector<std::string> names;
    const auto& unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i)
    {
        const auto& suite = *unit.GetTestSuite (i);
        for (int j = 0; j < suite.total_test_count(); ++j)
        {
            const auto& test = *suite.GetTestInfo (j);
            if (test.should_run() && ! test.result()->Failed() && test.result()->Skipped() == skipped)
                names.push_back (std::string (suite.name()) + "." + test.name());
        }
    }
    return names;
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    std::string path = MARLUNE_VST3_BUNDLE, recordInto, verdictsFrom;
    bool child = false, expectFailures = false;
    if (const auto* fromEnvironment = std::getenv ("MARLUNE_CONFORMANCE_PLUGIN"))
        path = fromEnvironment;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp (argv[i], "--plugin=", 9) == 0)
            path = argv[i] + 9;
        else if (std::strncmp (argv[i], "--record=", 9) == 0)
            recordInto = argv[i] + 9;
        else if (std::strncmp (argv[i], "--verdicts-from=", 16) == 0)
            verdictsFrom = argv[i] + 16;
        else if (std::strcmp (argv[i], "--child") == 0)
            child = true;
        else if (std::strcmp (argv[i], "--expect-failures") == 0)
            expectFailures = true;
    }
    Vst3Module::setPluginPath (path);
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
    ChildScenario::setProgram (program, path);
    if (child || ! verdictsFrom.empty())
        ChildScenario::enterChildMode();
    if (! verdictsFrom.empty())
        return Recorded::printVerdicts (path, (size_t) std::stoul (verdictsFrom));

#if ! defined(_WIN32)
    // What a GUI host does before any window: Xlib for threads, and X errors not fatal (a bare
    // Xvfb has no window manager's atoms).
    XInitThreads();
    XErrorHandling::ignoreErrors();
#endif

    if (! recordInto.empty())
    {
        std::string error;
        if (! Recorded::record (program, path, recordInto, error))
        {
            std::cerr << "marlune_vst3_conformance: recording from " << path << " failed: " << error << std::endl;
            return 1;
        }
        std::cout << "Recorded the fixture of " << path << " into " << recordInto << std::endl;
        return 0;
    }

    if (! ::testing::GTEST_FLAG (list_tests) && ! child)
        std::cout << "Plug-in under test (VST3 interface): " << path << std::endl;
    const auto result = RUN_ALL_TESTS();
    if (! expectFailures || ::testing::GTEST_FLAG (list_tests))
        return result;

    // Each known fault must still show: one that passes now is no longer a known fault. One
    // skipped here (no counter of calls on Windows or under the sanitizers) cannot show.
    const auto passing = testsThat (false), skipped = testsThat (true);
    const auto& unit = *::testing::UnitTest::GetInstance();
    std::cout << "Known faults of " << path << ": " << unit.failed_test_count() << " of " << unit.test_to_run_count() << " fail as known" << std::endl;
    for (const auto& name : skipped)
        std::cout << "  " << name << " was skipped here" << std::endl;
    for (const auto& name : passing)
        std::cout << "  " << name << " did not fail: take it off KnownFrameworkFaults.txt" << std::endl;
    return unit.failed_test_count() > 0 && passing.empty() ? 0 : 1;
}
