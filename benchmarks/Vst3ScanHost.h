#pragma once

#include <pluginterfaces/vst/ivsthostapplication.h>

/** The host context a VST3 component is initialised with: a name and nothing it could create.
    It lives on the stack of the scan that hands it over, so counting references is moot.
*/
class Vst3ScanHost : public Steinberg::Vst::IHostApplication
{
public:
    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID classId, Steinberg::TUID interfaceId, void** object) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};
