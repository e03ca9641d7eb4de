// The module's entry points and its factory of two classes: the component and its controller.
#include "Vst3Component.h"
#include "Vst3Controller.h"

#include <cstring>

using namespace Steinberg;

namespace
{
// Builds the one record that the three class info calls below convert or copy, so a class reads
// the same whichever of them a host uses.
PClassInfo2 classInfo (bool isComponent)
{
    return PClassInfo2 (isComponent ? Vst3Ids::component : Vst3Ids::controller,
                        PClassInfo::kManyInstances,
                        isComponent ? kVstAudioEffectClass : kVstComponentControllerClass,
                        JucePlugin_Name,
                        0,
                        JucePlugin_Vst3Category,
                        JucePlugin_Manufacturer,
                        JucePlugin_VersionString,
                        kVstVersionString);
}

/** The one factory of the module. It lives as long as the module: hosts count their references
    to it, and one that releases it once too often finds it still there. */
class Vst3Factory : public IPluginFactory3
{
public:
    tresult PLUGIN_API queryInterface (const TUID interfaceId, void** obj) override
    {
        return Vst3Query::answer<IPluginFactory3, IPluginFactory2, IPluginFactory> (*this, interfaceId, obj);
    }

    // Returns the count after the increment, as COM-style callers expect.
    uint32 PLUGIN_API addRef() override { return ++references; }

    uint32 PLUGIN_API release() override
    {
        // A failed exchange reloads count, so the loop tests for zero again before each try. From
        // 1 it stores and returns 0; at 0 it skips the exchange, as subtracting would wrap the
        // unsigned count round to its maximum.
        auto count = references.load();
        while (count > 0 && ! references.compare_exchange_weak (count, count - 1))
        {
        }
        return count > 0 ? count - 1 : 0;
    }

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override
    {
        if (info == nullptr)
            return kInvalidArgument;
        *info = PFactoryInfo (JucePlugin_Manufacturer, JucePlugin_ManufacturerWebsite, JucePlugin_ManufacturerEmail, Vst::kDefaultFactoryFlags);
        return kResultOk;
    }

    // Must agree with the indices the class info calls accept: 0 for the component, 1 for the
    // controller.
    int32 PLUGIN_API countClasses() override { return 2; }

    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override
    {
        if (info == nullptr || (index != 0 && index != 1))
            return kInvalidArgument;
        const auto full = classInfo (index == 0);
        *info = PClassInfo (full.cid, full.cardinality, full.category, full.name);
        return kResultOk;
    }

    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
    {
        if (info == nullptr || (index != 0 && index != 1))
            return kInvalidArgument;
        *info = classInfo (index == 0);
        return kResultOk;
    }

    tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override
    {
        if (info == nullptr || (index != 0 && index != 1))
            return kInvalidArgument;
        *info = PClassInfoW();
        // Converts the 8-bit text fields to the UTF-16 ones of this record.
        info->fromAscii (classInfo (index == 0));
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (FIDString cid, FIDString interfaceId, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
        *obj = nullptr;
        // The result is already null here, so this and the later failures leave the caller no
        // stale pointer.
        if (cid == nullptr || interfaceId == nullptr)
            return kInvalidArgument;

        // Each cast names one interface as the path to FUnknown, which a class with several such
        // bases needs to convert without ambiguity.
        FUnknown* created = nullptr;
        if (FUnknownPrivate::iidEqual (cid, Vst3Ids::component))
            created = static_cast<Vst::IComponent*> (new Vst3Component());
        else if (FUnknownPrivate::iidEqual (cid, Vst3Ids::controller))
            created = static_cast<Vst::IEditController*> (new Vst3Controller());
        else
            return kNoInterface;

        // The id arrives typed as a string but is sixteen raw bytes that may include zeros, so it
        // is copied by size and not as text.
        TUID wanted;
        std::memcpy (wanted, interfaceId, sizeof (TUID));
        const auto result = created->queryInterface (wanted, obj);
        // Gives up the reference held since construction. After a successful query the host's own
        // reference keeps the object; after a refused one this release ends it.
        created->release();
        return result == kResultOk ? kResultOk : kNoInterface;
    }

    tresult PLUGIN_API setHostContext (FUnknown* context) override
    {
        // The temporary pointer asks for the interface and lets it go at once: the context is only
        // tested, not kept.
        return FUnknownPtr<Vst::IHostApplication> (context) ? kResultTrue : kNotImplemented;
    }

private:
    // Starts at zero because GetPluginFactory adds the first reference. Reaching zero again
    // destroys nothing.
    std::atomic<uint32> references { 0 };
};

Vst3Factory& factory()
{
    // Built on the first call, and only once even if threads race to it.
    static Vst3Factory theFactory;
    return theFactory;
}
} // namespace

extern "C"
{
    SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
    {
        auto& module = factory();
        // Each call hands out a reference of its own, which the caller gives back through release.
        module.addRef();
        return &module;
    }

#if JUCE_WINDOWS
    SMTG_EXPORT_SYMBOL bool InitDll();
    SMTG_EXPORT_SYMBOL bool ExitDll();
    int __stdcall DllMain (void* module, unsigned long reason, void*);

    bool InitDll() { return true; }
    bool ExitDll() { return true; }

    // The framework registers its window classes with the module it runs in.
    int __stdcall DllMain (void* module, unsigned long reason, void*)
    {
        if (reason == 1) // DLL_PROCESS_ATTACH
            juce::Process::setCurrentModuleInstanceHandle (module);
        // Zero on process attach would make Windows fail the load.
        return 1;
    }
#else
    SMTG_EXPORT_SYMBOL bool ModuleEntry (void*);
    SMTG_EXPORT_SYMBOL bool ModuleExit();

    bool ModuleEntry (void*) { return true; }
    bool ModuleExit() { return true; }
#endif
}
