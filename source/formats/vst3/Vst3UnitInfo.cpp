/*
 * Answers a host's unit queries from fixed values, and its program queries from programSource.
 * Whether a list exists is decided in getProgramListCount alone, which the unit and list
 * descriptions both consult, so they cannot disagree. Calls that would change the selection or
 * load program data are declined.
 */
#include "Vst3UnitInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

using namespace Steinberg;

int32 PLUGIN_API Vst3UnitInfo::getUnitCount()
{
    return 1;
}

tresult PLUGIN_API Vst3UnitInfo::getUnitInfo (int32 unitIndex, Vst::UnitInfo& info)
{
    if (unitIndex != 0)
        return kResultFalse;

    info.id = Vst::kRootUnitId;
    info.parentUnitId = Vst::kNoParentUnitId;
    // Names the list only while there is one, so that a host is not sent to an empty id.
    info.programListId = getProgramListCount() > 0 ? programListId : Vst::kNoProgramListId;
    Vst3Text::copy ("Root Unit", info.name);
    return kResultTrue;
}

int32 PLUGIN_API Vst3UnitInfo::getProgramListCount()
{
    // A null source and a processor without programs look alike to the host: no list.
    return programSource != nullptr && programSource->getNumPrograms() > 0 ? 1 : 0;
}

tresult PLUGIN_API Vst3UnitInfo::getProgramListInfo (int32 listIndex, Vst::ProgramListInfo& info)
{
    if (listIndex != 0 || getProgramListCount() == 0)
    {
        // Cleared so that a caller that ignores the result reads no leftovers.
        info = {};
        return kResultFalse;
    }

    info.id = programListId;
    // The count checked above is nonzero only with a source, so the pointer is not null here.
    info.programCount = programSource->getNumPrograms();
    Vst3Text::copy ("Factory Presets", info.name);
    return kResultTrue;
}

tresult PLUGIN_API Vst3UnitInfo::getProgramName (Vst::ProgramListID listId, int32 programIndex, Vst::String128 name)
{
    if (name == nullptr)
        return kInvalidArgument;

    // With 8 programs, 0 to 7 pass, while -1 and 8 fall through to the empty name.
    if (listId == programListId && programSource != nullptr && juce::isPositiveAndBelow ((int) programIndex, programSource->getNumPrograms()))
    {
        Vst3Text::copy (programSource->getProgramName ((int) programIndex), name);
        return kResultTrue;
    }

    name[0] = 0;
    return kResultFalse;
}

tresult PLUGIN_API Vst3UnitInfo::getProgramInfo (Vst::ProgramListID, int32, Vst::CString, Vst::String128)
{
    return kNotImplemented;
}

tresult PLUGIN_API Vst3UnitInfo::hasProgramPitchNames (Vst::ProgramListID, int32)
{
    return kNotImplemented;
}

tresult PLUGIN_API Vst3UnitInfo::getProgramPitchName (Vst::ProgramListID, int32, int16, Vst::String128)
{
    return kNotImplemented;
}

Vst::UnitID PLUGIN_API Vst3UnitInfo::getSelectedUnit()
{
    return Vst::kRootUnitId;
}

tresult PLUGIN_API Vst3UnitInfo::selectUnit (Vst::UnitID)
{
    return kNotImplemented;
}

tresult PLUGIN_API Vst3UnitInfo::getUnitByBus (Vst::MediaType, Vst::BusDirection, int32, int32, Vst::UnitID& unitId)
{
    unitId = Vst::kRootUnitId;
    // Every bus belongs to the root, so the arguments are not looked at.
    return kResultOk;
}

tresult PLUGIN_API Vst3UnitInfo::setUnitProgramData (int32, int32, IBStream*)
{
    return kNotImplemented;
}
