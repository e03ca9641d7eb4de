// The module's entry and factory as a host's scan meets them: class information, instances
// made only of the classes listed, the factory taken more than once, the module loaded again.
#include "ChildScenario.h"
#include "Signals.h"
#include "Vst3Test.h"

using namespace Steinberg;

namespace
{
class Factory : public Vst3Test
{
};

std::string text (const char* chars, size_t size)
{
    return std::string (chars, strnlen (chars, size));
}

/** A short render of a new instance of the module's factory, at a setting. */
juce::AudioBuffer<float> renderOf (Vst3Module& module, AudioThread& audio)
{
    std::string error;
    auto instance = Vst3Instance::create (module, error);
    if (instance == nullptr || ! instance->prepare (48000.0, 512))
    {
        ADD_FAILURE() << "no instance: " << error;
        return {};
    }
    Rendering::setValues (audio, *instance, { { instance->intensidad, 0.8 }, { instance->apertura, 0.3 } });
    return Rendering::render (audio, *instance, Signals::makeNoise (2, 4800, 3), { 480 }).audio;
}
} // namespace

// The three kinds of class information a host reads agree, and name what the component says.
TEST_F (Factory, ClassInformationAgreesInEveryForm)
{
    auto* factory = getModule().getFactory();
    PFactoryInfo info {};
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);
    EXPECT_EQ (text (info.vendor, sizeof (info.vendor)), "Calvenro");
    EXPECT_NE (info.flags & PFactoryInfo::kUnicode, 0);

    const auto factory2 = Vst3::query<IPluginFactory2> (factory, IPluginFactory2_iid);
    const auto factory3 = Vst3::query<IPluginFactory3> (factory, IPluginFactory3_iid);
    ASSERT_TRUE (factory2);
    ASSERT_TRUE (factory3);
    ASSERT_EQ (factory->countClasses(), 2);
    int components = 0, controllers = 0;
    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        SCOPED_TRACE ("class " + std::to_string (i));
        PClassInfo plain {};
        PClassInfo2 second {};
        PClassInfoW wide {};
        ASSERT_EQ (factory->getClassInfo (i, &plain), kResultOk);
        ASSERT_EQ (factory2->getClassInfo2 (i, &second), kResultOk);
        ASSERT_EQ (factory3->getClassInfoUnicode (i, &wide), kResultOk);
        EXPECT_TRUE (Vst3::sameId (plain.cid, second.cid) && Vst3::sameId (plain.cid, wide.cid));
        EXPECT_EQ (plain.cardinality, PClassInfo::kManyInstances);
        EXPECT_EQ (text (plain.name, sizeof (plain.name)), "Qyx Marlune");
        EXPECT_EQ (text (second.name, sizeof (second.name)), "Qyx Marlune");
        EXPECT_EQ (Vst3::toUtf8 (wide.name, PClassInfo::kNameSize), "Qyx Marlune");
        EXPECT_EQ (text (plain.category, sizeof (plain.category)), text (wide.category, sizeof (wide.category)));
        EXPECT_EQ (text (second.subCategories, sizeof (second.subCategories)), "Fx|Delay");
        EXPECT_EQ (text (wide.subCategories, sizeof (wide.subCategories)), "Fx|Delay");
        EXPECT_EQ (text (second.vendor, sizeof (second.vendor)), "Calvenro");
        EXPECT_EQ (Vst3::toUtf8 (wide.vendor, PClassInfo2::kVendorSize), "Calvenro");
        EXPECT_EQ (text (second.version, sizeof (second.version)), "1.0.0");
        EXPECT_EQ (Vst3::toUtf8 (wide.version, PClassInfo2::kVersionSize), "1.0.0");
        EXPECT_EQ (text (second.sdkVersion, sizeof (second.sdkVersion)), kVstVersionString);
        EXPECT_EQ (Vst3::toUtf8 (wide.sdkVersion, PClassInfo2::kVersionSize), kVstVersionString);
        const auto category = text (plain.category, sizeof (plain.category));
        components += category == kVstAudioEffectClass ? 1 : 0;
        controllers += category == kVstComponentControllerClass ? 1 : 0;
    }
    EXPECT_EQ (components, 1);
    EXPECT_EQ (controllers, 1);
}

// A scan that asks one class too far, or a negative index, is told so and reads nothing.
TEST_F (Factory, ClassInformationPastTheEndIsRefused)
{
    EXPECT_TRUE (ChildScenario::runInChild ("ClassInformationPastTheEnd"));
}

TEST_F (DISABLED_ChildScenario, ClassInformationPastTheEnd)
{
    auto* factory = getModule().getFactory();
    const auto factory2 = Vst3::query<IPluginFactory2> (factory, IPluginFactory2_iid);
    const auto factory3 = Vst3::query<IPluginFactory3> (factory, IPluginFactory3_iid);
    ASSERT_TRUE (factory2 && factory3);
    for (const auto index : { factory->countClasses(), factory->countClasses() + 1, -1 })
    {
        SCOPED_TRACE ("index " + std::to_string (index));
        PClassInfo plain {};
        PClassInfo2 second {};
        PClassInfoW wide {};
        EXPECT_NE (factory->getClassInfo (index, &plain), kResultOk);
        EXPECT_NE (factory2->getClassInfo2 (index, &second), kResultOk);
        EXPECT_NE (factory3->getClassInfoUnicode (index, &wide), kResultOk);
    }
}

// Only the classes listed, and only interfaces they have: anything else gives nothing.
TEST_F (Factory, CreateInstanceMakesOnlyWhatIsListed)
{
    auto* factory = getModule().getFactory();
    TUID component {}, controller {};
    ASSERT_TRUE (getModule().findClasses (component, controller));

    TUID unknown {};
    std::memcpy (unknown, component, sizeof (TUID));
    unknown[15] = (char) (unknown[15] ^ 1);
    const struct
    {
        const char* what;
        const char* classId;
        const char* interfaceId;
    } refused[] = {
        { "a class id one bit off the component's", unknown, Vst::IComponent_iid },
        { "the component as an edit controller", component, Vst::IEditController_iid },
        { "the controller as a component", controller, Vst::IComponent_iid },
        { "the component as a view", component, IPlugView_iid },
    };
    for (const auto& each : refused)
    {
        SCOPED_TRACE (each.what);
        void* object = reinterpret_cast<void*> (1);
        EXPECT_NE (factory->createInstance (each.classId, each.interfaceId, &object), kResultOk);
        EXPECT_EQ (object, nullptr);
    }

    // Asked as FUnknown, each class is what it says.
    for (const auto* classId : { (const char*) component, (const char*) controller })
    {
        void* object = nullptr;
        ASSERT_EQ (factory->createInstance (classId, FUnknown_iid, &object), kResultOk);
        const auto made = Vst3::Ref<FUnknown>::adopt (static_cast<FUnknown*> (object));
        const auto isComponent = (bool) Vst3::query<Vst::IComponent> (made.get(), Vst::IComponent_iid);
        EXPECT_EQ (isComponent, classId == (const char*) component);
        EXPECT_EQ ((bool) Vst3::query<Vst::IEditController> (made.get(), Vst::IEditController_iid), ! isComponent);
    }
}

// Hosts ask GetPluginFactory more than once (a scan, then each instance) and give each
// reference back in their own order; the factory lives on until the last one and works
// through each.
TEST_F (Factory, TakenTwiceAndGivenBackInEitherOrder)
{
    auto& loaded = getModule();
    auto first = loaded.takeFactory(), second = loaded.takeFactory();
    ASSERT_TRUE (first && second);
    EXPECT_EQ (first.get(), loaded.getFactory()) << "GetPluginFactory made a second factory while the first lives";
    EXPECT_EQ (second.get(), loaded.getFactory());

    // The host's context through IPluginFactory3, as hosts hand it before creating.
    const auto factory3 = Vst3::query<IPluginFactory3> (second.get(), IPluginFactory3_iid);
    ASSERT_TRUE (factory3);
    const auto context = Vst3::Ref<HostObjects::HostApplication>::adopt (new HostObjects::HostApplication());
    EXPECT_EQ (factory3->setHostContext (static_cast<Vst::IHostApplication*> (context.get())), kResultOk);

    const auto before = renderOf (loaded, audio);
    EXPECT_GT (first.reset(), 0u) << "the factory counted fewer references than were taken";
    EXPECT_TRUE (Signals::identical (renderOf (loaded, audio), before));
    EXPECT_GT (loaded.releaseFactory(), 0u);
    PFactoryInfo info {};
    EXPECT_EQ (second->getFactoryInfo (&info), kResultOk);
    second.reset();
    EXPECT_EQ (factory3->countClasses(), 2);
}

// A host that rescans unloads the module and loads it again, with and without instances
// made in between: each load works and sounds as the first did.
TEST_F (Factory, ModuleUnloadedAndLoadedAgain)
{
    const auto first = renderOf (getModule(), audio);
    unloadModule();
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE ("load " + std::to_string (round + 2));
        {
            Vst3Module scanOnly (Vst3Module::getPluginPath());
            ASSERT_TRUE (scanOnly.isReady()) << scanOnly.getError();
        }
        Vst3Module again (Vst3Module::getPluginPath());
        ASSERT_TRUE (again.isReady()) << again.getError();
        EXPECT_TRUE (Signals::identical (renderOf (again, audio), first));
    }
}
