/*
 * Keeps changes in two levels of fixed arrays: a queue for each parameter, and in it the points.
 * Writing through add() finds or claims the queue with addParameterData() and appends with
 * addPoint(); reading goes by index, bounded by the counts of queues and points in use. Entries
 * beyond those counts are leftovers and are never handed out.
 */
#include "ParameterChanges.h"

using namespace Steinberg;

tresult PLUGIN_API ParameterChanges::Queue::getPoint (int32 index, int32& offset, Vst::ParamValue& value)
{
    if (index < 0 || index >= count)
        return kResultFalse;
    offset = offsets[(size_t) index];
    value = values[(size_t) index];
    return kResultOk;
}

// Only the last point's offset is compared, so keeping the order is up to the caller: points at 0,
// 100 and 100 leave two, the second with the newest value.
tresult PLUGIN_API ParameterChanges::Queue::addPoint (int32 offset, Vst::ParamValue value, int32& index)
{
    if (count >= maxPoints)
        return kResultFalse;
    // Points come in order of their offsets; one at an offset already taken replaces it.
    if (count > 0 && offsets[(size_t) count - 1] == offset)
    {
        values[(size_t) count - 1] = value;
        index = count - 1;
        return kResultOk;
    }
    offsets[(size_t) count] = offset;
    values[(size_t) count] = value;
    index = count++;
    return kResultOk;
}

tresult PLUGIN_API ParameterChanges::Queue::queryInterface (const TUID asked, void** object)
{
    return Vst3::answerQuery (this, asked, object, FUnknown_iid, (Vst::IParamValueQueue*) nullptr, Vst::IParamValueQueue_iid, (Vst::IParamValueQueue*) nullptr);
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData (int32 index)
{
    return index >= 0 && index < used ? &queues[(size_t) index] : nullptr;
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData (const Vst::ParamID& id, int32& index)
{
    for (int32 i = 0; i < used; ++i)
        if (queues[(size_t) i].id == id)
        {
            index = i;
            return &queues[(size_t) i];
        }
    if (used >= maxQueues)
        return nullptr;
    auto& queue = queues[(size_t) used];
    queue.id = id;
    // The slot may still hold points from before a clear(), which resets only the number of
    // queues.
    queue.count = 0;
    index = used++;
    return &queue;
}

tresult PLUGIN_API ParameterChanges::queryInterface (const TUID asked, void** object)
{
    return Vst3::answerQuery (this, asked, object, FUnknown_iid, (Vst::IParameterChanges*) nullptr, Vst::IParameterChanges_iid, (Vst::IParameterChanges*) nullptr);
}

// A change that finds no free queue or point is dropped without a report.
ParameterChanges& ParameterChanges::add (Vst::ParamID id, int32 offset, double value) noexcept
{
    int32 index = 0;
    if (auto* queue = addParameterData (id, index))
        queue->addPoint (offset, value, index);
    return *this;
}

void ParameterChanges::clear() noexcept
{
    used = 0;
}

// A queue that was claimed but given no point also yields -1, which lies outside the normalised
// range.
double ParameterChanges::lastValueOf (Vst::ParamID id) const noexcept
{
    for (int32 i = 0; i < used; ++i)
        if (queues[(size_t) i].id == id && queues[(size_t) i].count > 0)
            return queues[(size_t) i].values[(size_t) queues[(size_t) i].count - 1];
    return -1.0;
}
