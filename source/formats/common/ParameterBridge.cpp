/*
 * Carries parameter values between a host and the processor's parameters, both ways. setFromHost
 * stores a value and flags its entry; tellListenersOfHostValues later clears the flag and makes
 * the listener calls. In the other direction the processor's callbacks queue values and gestures
 * as events, unless a ScopedNotification marks the calling thread as one that is only passing
 * values on.
 */
#include "ParameterBridge.h"

ParameterBridge::ParameterBridge (juce::AudioProcessor& processorIn, std::function<void()> onHostValueIn, std::function<void()> onEditorEventIn)
    : processor (processorIn)
    , editorEvents (processorIn.getParameters().size())
    , onHostValue (std::move (onHostValueIn))
    , onEditorEvent (std::move (onEditorEventIn))
{
    // Entries stand in the processor's own order, so the index a callback reports also finds the
    // entry here.
    const auto& all = processor.getParameters();
    for (int i = 0; i < all.size(); ++i)
    {
        auto entry = std::make_unique<Parameter>();
        entry->parameter = all[i];
        entry->id = idOf (*all[i], i);
        parameters.push_back (std::move (entry));
    }
    // Comes last, so a callback can rely on a complete list.
    processor.addListener (this);
}

ParameterBridge::~ParameterBridge()
{
    processor.removeListener (this);
}

juce::uint32 ParameterBridge::idOf (const juce::AudioProcessorParameter& parameter, int index)
{
    const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter);
    const auto name = withId != nullptr ? withId->paramID : juce::String (index);
    // Clearing the top bit keeps ids within 31 bits: a hash of -1 becomes 0x7fffffff.
    return (juce::uint32) name.hashCode() & 0x7fffffffu;
}

ParameterBridge::Parameter* ParameterBridge::find (juce::uint32 id) noexcept
{
    for (auto& entry : parameters)
        if (entry->id == id)
            return entry.get();
    return nullptr;
}

const ParameterBridge::Parameter* ParameterBridge::find (juce::uint32 id) const noexcept
{
    return const_cast<ParameterBridge*> (this)->find (id);
}

void ParameterBridge::setFromHost (Parameter& entry, double value) noexcept
{
    const auto newValue = (float) juce::jlimit (0.0, 1.0, value);
    // An unchanged value sets no flag, so a host repeating itself causes no notifications.
    if (entry.parameter->getValue() == newValue)
        return;

    entry.parameter->setValue (newValue);
    // Set after the value, so whoever sees the flag also finds the new value.
    entry.setByHost = true;
    if (onHostValue != nullptr)
        onHostValue();
}

void ParameterBridge::tellListenersOfHostValues()
{
    const ScopedNotification notification (*this);
    // The flag is cleared before the value is read: a host value arriving in between sets it again
    // and is told next time, not lost.
    for (auto& entry : parameters)
        if (entry->setByHost.exchange (false))
            entry->parameter->sendValueChangedMessageToListeners (entry->parameter->getValue());
}

ParameterBridge::ScopedNotification::ScopedNotification (ParameterBridge& ownerIn)
    : owner (ownerIn)
{
    owner.notifyingThread = juce::Thread::getCurrentThreadId();
}

ParameterBridge::ScopedNotification::~ScopedNotification()
{
    // Clears and does not restore, so scopes must not be nested or overlap on two threads.
    owner.notifyingThread = nullptr;
}

bool ParameterBridge::isNotifying() const noexcept
{
    return notifyingThread.load() == juce::Thread::getCurrentThreadId();
}

void ParameterBridge::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value)
{
    if (isNotifying())
        return;
    editorEvents.push (EditorEventQueue::Type::value, index, value);
    if (onEditorEvent != nullptr)
        onEditorEvent();
}

void ParameterBridge::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    editorEvents.push (EditorEventQueue::Type::gestureBegin, index, 0.0f);
    if (onEditorEvent != nullptr)
        onEditorEvent();
}

void ParameterBridge::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    editorEvents.push (EditorEventQueue::Type::gestureEnd, index, 0.0f);
    if (onEditorEvent != nullptr)
        onEditorEvent();
}
