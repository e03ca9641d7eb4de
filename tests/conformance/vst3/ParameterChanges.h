#pragma once

#include "Vst3Api.h"

#include <array>

/** A block's parameter changes, as the host hands them to process() (input) and as the plug-in
    hands its own back (output). Fixed capacity, so that nothing on the audio thread allocates:
    a host's side of the call must not be what the real-time counts see.
*/
class ParameterChanges final : public Vst3::Object<Steinberg::Vst::IParameterChanges>
{
public:
    static constexpr int maxQueues = 16, maxPoints = 64;

    class Queue final : public Steinberg::Vst::IParamValueQueue
    {
    public:
        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return count; }
        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& offset, Steinberg::Vst::ParamValue& value) override;
        Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 offset, Steinberg::Vst::ParamValue value, Steinberg::int32& index) override;

        // Owned by its ParameterChanges: references are the owner's.
        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void**) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

    private:
        friend class ParameterChanges;
        Steinberg::Vst::ParamID id = 0;
        Steinberg::int32 count = 0;
        std::array<Steinberg::int32, maxPoints> offsets {};
        std::array<double, maxPoints> values {};
    };

    Steinberg::int32 PLUGIN_API getParameterCount() override { return used; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id, Steinberg::int32& index) override;
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void**) override;

    /** The host's side: a point for the parameter at the offset (in order of offsets). */
    ParameterChanges& add (Steinberg::Vst::ParamID, Steinberg::int32 offset, double value) noexcept;
    void clear() noexcept;
    bool isEmpty() const noexcept { return used == 0; }

    /** The last point given for the parameter, or -1. */
    double lastValueOf (Steinberg::Vst::ParamID) const noexcept;

private:
    Queue* find (Steinberg::Vst::ParamID) noexcept;

    std::array<Queue, maxQueues> queues;
    Steinberg::int32 used = 0;
};
