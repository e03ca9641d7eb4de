#pragma once

// The VST3 interfaces our wrapper implements and the hosts' interfaces it calls: the SDK's
// interface headers as Debian's juce-modules-source carries them, nothing of its implementation
// classes.
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>
#include <pluginterfaces/vst/ivstattributes.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <pluginterfaces/vst/vstspeaker.h>
#include <pluginterfaces/vst/vsttypes.h>

#include <juce_core/juce_core.h>

#include <atomic>

namespace Vst3Ids
{
// The class ids the framework's wrapper derives from the manufacturer and plug-in codes. Hosts
// store them in their projects: a session saved with the framework's VST3 finds ours by them.
inline const Steinberg::TUID component = INLINE_UID (0xABCDEF01, 0x9182FAEB, JucePlugin_ManufacturerCode, JucePlugin_PluginCode);
inline const Steinberg::TUID controller = INLINE_UID (0xABCDEF01, 0x1234ABCD, JucePlugin_ManufacturerCode, JucePlugin_PluginCode);
} // namespace Vst3Ids

/** Reference counting as every VST3 object does it: one reference on creation, the object
    deleted by whoever drops the last. */
class Vst3RefCount
{
public:
    Steinberg::uint32 add() noexcept { return ++count; }

    /** Drops a reference; the owner goes with the last. */
    template <typename Owner>
    Steinberg::uint32 release (Owner* owner) noexcept
    {
        const auto left = --count;
        if (left == 0)
            delete owner;
        return left;
    }

private:
    std::atomic<Steinberg::uint32> count { 1 };
};

namespace Vst3Query
{
template <typename Interface, typename Object>
bool offer (Object& object, const Steinberg::TUID iid, void** obj) noexcept
{
    if (! Steinberg::FUnknownPrivate::iidEqual (iid, Interface::iid.toTUID()))
        return false;
    auto* result = static_cast<Interface*> (&object);
    result->addRef();
    *obj = result;
    return true;
}

/** queryInterface for an object that implements the interfaces listed; FUnknown comes through
    the first. */
template <typename First, typename... Others, typename Object>
Steinberg::tresult answer (Object& object, const Steinberg::TUID iid, void** obj) noexcept
{
    if (obj == nullptr)
        return Steinberg::kInvalidArgument;
    if (iid != nullptr && (offer<First> (object, iid, obj) || (offer<Others> (object, iid, obj) || ...)))
        return Steinberg::kResultOk;
    if (iid != nullptr && Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::FUnknown::iid.toTUID()))
    {
        auto* unknown = static_cast<Steinberg::FUnknown*> (static_cast<First*> (&object));
        unknown->addRef();
        *obj = unknown;
        return Steinberg::kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface;
}
} // namespace Vst3Query

namespace Vst3Text
{
/** A text into a VST3 string of 128 UTF-16 units, cut to fit and terminated. */
void copy (const juce::String& text, Steinberg::Vst::String128 destination);

/** A host's terminated UTF-16 text. */
juce::String from (const Steinberg::Vst::TChar* text);
} // namespace Vst3Text
