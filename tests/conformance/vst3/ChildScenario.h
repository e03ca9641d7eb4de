#pragma once

#include "Vst3Test.h"

#include <gtest/gtest.h>

#include <string>

/** Host behaviours that may crash the plug-in run in a child process of this program, so that
    the suite outlives them and says how the child ended. A scenario is a disabled test of its
    own, DISABLED_ChildScenario.<name>, which the child runs alone; the parent's test passes when
    the child ran it to a pass and ended cleanly (module unloaded, process exited with 0).
*/
namespace ChildScenario
{
/** This program's own file and the plug-in it checks, for the children it starts. */
void setProgram (const std::string& program, const std::string& plugin);

/** This program's own file. */
const std::string& getProgram();

/** In a child: a crash or a hang says what it was on the way out. */
void enterChildMode();

/** Runs the scenario in a child process; fails with what the child said when it did not pass. */
::testing::AssertionResult runInChild (const std::string& name);
} // namespace ChildScenario

/** The scenarios' tests: TEST_F (DISABLED_ChildScenario, Name), run by runInChild ("Name"). */
class DISABLED_ChildScenario : public Vst3Test
{
};
