#pragma once

#include "Vst3Api.h"

namespace juce
{
class AudioProcessor;
}

/** The units and program list hosts read from the component and from the controller alike, as
    the framework's wrapper shows them: the root unit alone, with the processor's programs in a
    list named "Factory Presets". */
class Vst3UnitInfo : public Steinberg::Vst::IUnitInfo
{
public:
    /** The id of the program list, the framework's. */
    static constexpr Steinberg::Vst::ProgramListID programListId = 0x70727374; // 'prst'

    Steinberg::int32 PLUGIN_API getUnitCount() override;
    Steinberg::tresult PLUGIN_API getUnitInfo (Steinberg::int32 unitIndex, Steinberg::Vst::UnitInfo&) override;
    Steinberg::int32 PLUGIN_API getProgramListCount() override;
    Steinberg::tresult PLUGIN_API getProgramListInfo (Steinberg::int32 listIndex, Steinberg::Vst::ProgramListInfo&) override;
    Steinberg::tresult PLUGIN_API getProgramName (Steinberg::Vst::ProgramListID, Steinberg::int32 programIndex, Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API getProgramInfo (Steinberg::Vst::ProgramListID, Steinberg::int32, Steinberg::Vst::CString, Steinberg::Vst::String128) override;
    Steinberg::tresult PLUGIN_API hasProgramPitchNames (Steinberg::Vst::ProgramListID, Steinberg::int32) override;
    Steinberg::tresult PLUGIN_API getProgramPitchName (Steinberg::Vst::ProgramListID, Steinberg::int32, Steinberg::int16, Steinberg::Vst::String128) override;
    Steinberg::Vst::UnitID PLUGIN_API getSelectedUnit() override;
    Steinberg::tresult PLUGIN_API selectUnit (Steinberg::Vst::UnitID) override;
    Steinberg::tresult PLUGIN_API getUnitByBus (Steinberg::Vst::MediaType, Steinberg::Vst::BusDirection, Steinberg::int32, Steinberg::int32, Steinberg::Vst::UnitID&) override;
    Steinberg::tresult PLUGIN_API setUnitProgramData (Steinberg::int32, Steinberg::int32, Steinberg::IBStream*) override;

protected:
    /** The processor whose programs are listed; none before initialize. Main thread. */
    juce::AudioProcessor* programSource = nullptr;
};
