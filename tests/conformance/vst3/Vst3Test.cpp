/*
 * Gives each test its own module and builds instances on it; a failed build is recorded as a test
 * failure and returned as nullptr, so callers must check the pointer.
 */
#include "Vst3Test.h"

#include "InterfaceChecks.h"

using namespace Steinberg;

void Vst3Test::SetUp()
{
    module = std::make_unique<Vst3Module> (Vst3Module::getPluginPath());
    ASSERT_TRUE (module->isReady()) << module->getError();
}

void Vst3Test::TearDown()
{
    module.reset();
}

std::unique_ptr<Vst3Instance> Vst3Test::makeInstance (Vst3Instance::Connection connection)
{
    // The pointer is null once unloadModule() has run, so asking for an instance after that fails
    // the test instead of dereferencing null.
    if (module == nullptr || ! module->isReady())
    {
        ADD_FAILURE() << "no module loaded";
        return nullptr;
    }
    std::string error;
    auto instance = Vst3Instance::create (*module, error, connection);
    if (instance == nullptr)
        ADD_FAILURE() << error;
    return instance;
}

std::unique_ptr<Vst3Instance> Vst3Test::makeActive (double sampleRate, int32 maxBlock)
{
    auto instance = makeInstance();
    // makeInstance() has already recorded the failure behind a null instance, so that case skips
    // prepare() and is returned as it is.
    if (instance != nullptr && ! instance->prepare (sampleRate, maxBlock))
    {
        ADD_FAILURE() << "setupProcessing (" << sampleRate << ", " << maxBlock << ") or setActive (true) failed";
        return nullptr;
    }
    return instance;
}

::testing::AssertionResult sameState (const std::optional<std::vector<uint8>>& a, const std::optional<std::vector<uint8>>& b)
{
    return InterfaceChecks::sameState (a, b, "getState did not answer kResultOk");
}
