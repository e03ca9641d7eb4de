#include "Vst3ScanHost.h"

using namespace Steinberg;

tresult PLUGIN_API Vst3ScanHost::getName (Vst::String128 name)
{
    constexpr char16_t ownName[] = u"marlune-scan-benchmarks";
    static_assert (sizeof (ownName) / sizeof (ownName[0]) <= 128, "a String128 holds the name");

    for (size_t i = 0; i < sizeof (ownName) / sizeof (ownName[0]); ++i)
        name[i] = static_cast<Vst::TChar> (ownName[i]);
    return kResultOk;
}

tresult PLUGIN_API Vst3ScanHost::createInstance (TUID, TUID, void** object)
{
    // A scan exchanges no messages or attributes with the plug-in.
    *object = nullptr;
    return kNotImplemented;
}

tresult PLUGIN_API Vst3ScanHost::queryInterface (const TUID interfaceId, void** object)
{
    // The interfaces' identifiers as the headers declare them; their FUID members would need
    // the SDK's implementation files.
    if (FUnknownPrivate::iidEqual (interfaceId, FUnknown_iid) || FUnknownPrivate::iidEqual (interfaceId, Vst::IHostApplication_iid))
    {
        *object = static_cast<Vst::IHostApplication*> (this);
        return kResultOk;
    }

    *object = nullptr;
    return kNoInterface;
}
