// The bundle against the fixture recorded from the framework's VST3 before our own wrapper:
// what hosts and saved sessions see must stay bit for bit as it was.
#include "ChildScenario.h"
#include "Recorded.h"
#include "Vst3Test.h"

namespace
{
class Fixture : public Vst3Test
{
};
} // namespace

TEST_F (Fixture, FactoryAndClassesAsRecorded)
{
    EXPECT_TRUE (Recorded::matches ("factory.txt", Recorded::factoryLines (getModule())));
}

TEST_F (Fixture, BusesLatencyTailAndUnitsAsRecorded)
{
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    EXPECT_TRUE (Recorded::matches ("component.txt", Recorded::componentLines (*instance)));
}

TEST_F (Fixture, ParametersAndTheirTextsAsRecorded)
{
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    EXPECT_TRUE (Recorded::matches ("parameters.txt", Recorded::parameterLines (*instance)));
}

// Byte for byte what each setting saves, what a new instance shows once it loaded the recorded
// state, and what the controller saves and loads.
TEST_F (Fixture, StatesAsRecorded)
{
    std::string error;
    const auto lines = Recorded::stateLines (getModule(), audio, error);
    ASSERT_EQ (error, "");
    EXPECT_TRUE (Recorded::matches ("states.txt", lines));
}

TEST_F (Fixture, DamagedStateVerdictsAsRecorded)
{
    std::string error;
    const auto lines = Recorded::verdictLines (ChildScenario::getProgram(), Vst3Module::getPluginPath(), error);
    ASSERT_EQ (error, "");
    EXPECT_TRUE (Recorded::matches ("verdicts.txt", lines, true));
}

TEST_F (Fixture, RendersAsRecorded)
{
    std::string error;
    const auto lines = Recorded::renderLines (getModule(), audio, error);
    ASSERT_EQ (error, "");
    EXPECT_TRUE (Recorded::matches ("renders.txt", lines));
}
