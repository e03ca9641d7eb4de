/*
 * Presents the plug-in's parameters to a host and carries values both ways between it and the
 * component's processor. One list, built in initialize, serves for lookups by id and, by position,
 * for matching entries to the processor's parameters, with the host bypass at the end. Host values
 * enter through setParamNormalized or a restored state; editor events leave through
 * editorEventsWaiting. Until link attaches the shared instance, a private processor supplies
 * descriptions and state values; unlink detaches the instance again. initialize must come before
 * link, which does nothing without that private processor.
 */
#include "Vst3Controller.h"

#include "Vst3Component.h"
#include "Vst3State.h"
#include "Vst3View.h"
#include "processor/MarluneAudioProcessor.h"

#include <cmath>
#include <cstring>

using namespace Steinberg;

Vst3Controller::Vst3Controller() = default;

// Covers a host that drops its last reference without calling terminate. The instance is shared
// and may outlive this object, so it must not keep this object as its listener. After an earlier
// terminate, the second run finds only empty members.
Vst3Controller::~Vst3Controller()
{
    terminate();
}

tresult PLUGIN_API Vst3Controller::queryInterface (const TUID interfaceId, void** obj)
{
    return Vst3Query::answer<Vst::IEditController, IPluginBase, Vst::IEditController2, Vst::IConnectionPoint, Vst::IMidiMapping, Vst::IUnitInfo> (*this, interfaceId, obj);
}

tresult PLUGIN_API Vst3Controller::initialize (FUnknown* context)
{
    // A second initialize without a terminate between is refused: it would append every parameter
    // again and leave the old entries pointing into a destroyed processor.
    if (description != nullptr)
        return kResultFalse;

    hostContext = context;
    // The framework has to be up before a processor is built, and terminate takes the two down in
    // the reverse order.
    framework = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    description = std::make_unique<MarluneAudioProcessor>();
    programSource = description.get();

    // The processor's parameters under the ids the framework's wrapper gives them, then the
    // bypass switch it adds for hosts.
    const auto& all = description->getParameters();
    for (int i = 0; i < all.size(); ++i)
        parameters.push_back ({ ParameterBridge::idOf (*all[i], i), all[i], (double) all[i]->getDefaultValue(), false });
    // The bypass goes last so that position i in the list is also processor parameter i.
    // applyToInstance, takeValuesFromInstance and editorEventsWaiting index by that rule. The list
    // then keeps its size until terminate, so pointers from find stay valid in between.
    parameters.push_back ({ Vst3Instance::hostBypassId, &hostBypassDescription, 0.0, true });
    return kResultOk;
}

tresult PLUGIN_API Vst3Controller::terminate()
{
    // Order matters: the listener goes first, so that no editor event arrives during the teardown.
    // The list and programSource hold raw pointers into the description, so both are emptied
    // before it is destroyed.
    unlink();
    peer = nullptr;
    componentHandler = nullptr;
    parameters.clear();
    programSource = nullptr;
    description.reset();
    framework.reset();
    hostContext = nullptr;
    return kResultOk;
}

//==============================================================================
Vst3Controller::Parameter* Vst3Controller::find (Vst::ParamID id) noexcept
{
    for (auto& parameter : parameters)
        if (parameter.id == id)
            return &parameter;
    return nullptr;
}

int32 PLUGIN_API Vst3Controller::getParameterCount()
{
    return (int32) parameters.size();
}

tresult PLUGIN_API Vst3Controller::getParameterInfo (int32 index, Vst::ParameterInfo& info)
{
    if (! juce::isPositiveAndBelow ((int) index, (int) parameters.size()))
        return kResultFalse;

    // Refers to the list entry, whose description is either a parameter of the private processor
    // or the controller's own bypass switch, so both kinds are filled in by the same lines.
    const auto& parameter = parameters[(size_t) index];
    const auto& described = *parameter.description;
    info = {};
    info.id = parameter.id;
    Vst3Text::copy (described.getName (128), info.title);
    Vst3Text::copy (described.getName (8), info.shortTitle);
    Vst3Text::copy (described.getLabel(), info.units);
    const auto steps = described.getNumSteps();
    // VST3 counts the steps between values, not the values: a switch with 2 states reports 1, a
    // choice of 5 reports 4. 0 means continuous, which is also the answer for 0x7fffffff, the
    // framework's count for a parameter without steps.
    info.stepCount = described.isDiscrete() && steps > 0 && steps < 0x7fffffff ? steps - 1 : 0;
    info.defaultNormalizedValue = described.getDefaultValue();
    info.unitId = Vst::kRootUnitId;
    info.flags = (described.isAutomatable() ? Vst::ParameterInfo::kCanAutomate : 0)
                 | (parameter.isHostBypass ? Vst::ParameterInfo::kIsBypass : 0);
    return kResultTrue;
}

tresult PLUGIN_API Vst3Controller::getParamStringByValue (Vst::ParamID id, Vst::ParamValue value, Vst::String128 text)
{
    const auto* parameter = find (id);
    if (parameter == nullptr || text == nullptr)
        return kResultFalse;
    // Formats the value passed in, not the stored one, so a host can ask for the text of a value
    // it has not set.
    Vst3Text::copy (parameter->description->getText ((float) value, 128), text);
    return kResultTrue;
}

tresult PLUGIN_API Vst3Controller::getParamValueByString (Vst::ParamID id, Vst::TChar* text, Vst::ParamValue& value)
{
    const auto* parameter = find (id);
    if (parameter == nullptr || text == nullptr)
        return kResultFalse;
    // As the framework's wrapper: any text reads as a value, one that says none as the lowest.
    value = (double) parameter->description->getValueForText (Vst3Text::from (text));
    return kResultTrue;
}

Vst::ParamValue PLUGIN_API Vst3Controller::normalizedParamToPlain (Vst::ParamID, Vst::ParamValue value)
{
    // Plain values are the normalized ones here, for every id, so both conversions hand the number
    // back unchanged.
    return value;
}

Vst::ParamValue PLUGIN_API Vst3Controller::plainParamToNormalized (Vst::ParamID, Vst::ParamValue value)
{
    return value;
}

Vst::ParamValue PLUGIN_API Vst3Controller::getParamNormalized (Vst::ParamID id)
{
    const auto* parameter = find (id);
    // An unknown id reads as 0.0, which a host can't tell from a parameter that stands at 0.
    return parameter != nullptr ? parameter->value : 0.0;
}

tresult PLUGIN_API Vst3Controller::setParamNormalized (Vst::ParamID id, Vst::ParamValue value)
{
    auto* parameter = find (id);
    if (parameter == nullptr)
        return kResultFalse;
    // NaN and infinities are accepted but dropped, and the old value stays. The test must come
    // before the clamp, because NaN compares false with both limits and would pass through it.
    if (! std::isfinite (value))
        return kResultTrue;

    // Clamps to the normalized range, so 1.7 is stored as 1.0. A value equal to the stored one
    // then ends here without touching the processor.
    value = juce::jlimit (0.0, 1.0, value);
    if (value != parameter->value)
    {
        parameter->value = value;
        // While the transport plays, the host's values reach the processor with the audio, as
        // in the framework's wrapper; otherwise the editor shows them at once.
        if (instance != nullptr && ! instance->playing.load())
            applyToInstance (*parameter);
    }
    return kResultTrue;
}

// Requires a linked instance and a reference to an element of the list itself, not to a copy,
// because the index is worked out from its address.
void Vst3Controller::applyToInstance (const Parameter& parameter)
{
    // The processor holds whole steps, the host reads back what it set.
    const auto value = Vst3Instance::toWholeStep (*parameter.description, parameter.value);
    if (parameter.isHostBypass)
    {
        instance->setHostBypass (value);
        return;
    }

    auto& bridge = instance->getParameters();
    const auto index = (int) (&parameter - parameters.data());
    if (! juce::isPositiveAndBelow (index, bridge.size()))
        return;

    // The host's own value: the listeners hear of it, the host is not told it back.
    const ParameterBridge::ScopedNotification notification (bridge);
    auto& target = *bridge[index].parameter;
    // Compared as float, the processor's own precision: a double 0.1 never equals its float form,
    // so a comparison in double would notify the listeners again for an unchanged value.
    if (target.getValue() != (float) value)
        target.setValueNotifyingHost ((float) value);
}

// Overwrites the list with what the linked processor holds. The loop stops at the shorter of the
// two lists; the bypass is no processor parameter and is fetched separately by its id.
void Vst3Controller::takeValuesFromInstance()
{
    auto& bridge = instance->getParameters();
    for (int i = 0; i < bridge.size() && i < (int) parameters.size(); ++i)
        parameters[(size_t) i].value = (double) bridge[i].parameter->getValue();
    if (auto* bypass = find (Vst3Instance::hostBypassId))
        bypass->value = instance->isHostBypassed() ? 1.0 : 0.0;
}

//==============================================================================
tresult PLUGIN_API Vst3Controller::setComponentState (IBStream* stream)
{
    if (stream == nullptr)
        return kInvalidArgument;
    if (description == nullptr)
        return kResultFalse;

    if (instance != nullptr)
    {
        // The component took the state already: its processor says what it holds.
        instance->getParameters().tellListenersOfHostValues();
        // Without this the list would go on showing the values from before the state was loaded.
        takeValuesFromInstance();
    }
    else
    {
        // Not connected yet: the state itself says.
        juce::MemoryBlock block;
        if (! Vst3State::read (*stream, block))
            return kResultFalse;
        const auto parts = Vst3State::split (block.getData(), block.getSize());
        // An empty processor part is valid and leaves the description's values as they are. If the
        // split or the restore fails, the method returns before any value in the list has changed.
        if (! parts.has_value() || (parts->processorSize > 0 && ! description->restoreState (parts->processor, (int) parts->processorSize)))
            return kResultFalse;

        const auto& described = description->getParameters();
        for (int i = 0; i < described.size() && i < (int) parameters.size(); ++i)
            parameters[(size_t) i].value = (double) described[i]->getValue();
        // A state that doesn't mention the bypass leaves its present value alone.
        if (parts->hostBypassed.has_value())
            find (Vst3Instance::hostBypassId)->value = *parts->hostBypassed ? 1.0 : 0.0;
    }

    // The values changed without the host setting them one by one, so it is told to read them all
    // again.
    if (componentHandler)
        componentHandler->restartComponent (Vst::kParamValuesChanged);
    return kResultOk;
}

// The controller keeps nothing of its own: everything a session holds is in the component's state.
tresult PLUGIN_API Vst3Controller::setState (IBStream*)
{
    return kNotImplemented;
}

tresult PLUGIN_API Vst3Controller::getState (IBStream*)
{
    return kNotImplemented;
}

tresult PLUGIN_API Vst3Controller::setComponentHandler (Vst::IComponentHandler* handler)
{
    componentHandler = handler;
    return kResultTrue;
}

IPlugView* PLUGIN_API Vst3Controller::createView (FIDString name)
{
    // The editor is the component's processor's: none before the two are connected, and one
    // view at a time.
    if (name == nullptr || std::strcmp (name, Vst::ViewType::kEditor) != 0 || instance == nullptr)
        return nullptr;
    auto& processor = instance->getProcessor();
    if (! processor.hasEditor() || processor.getActiveEditor() != nullptr)
        return nullptr;
    // The view gets its own share of the instance, so a later unlink here does not by itself take
    // the processor away from it. The caller owns the returned reference.
    return new Vst3View (*this, instance);
}

//==============================================================================
tresult PLUGIN_API Vst3Controller::setKnobMode (Vst::KnobMode mode)
{
    // The editor's knobs follow the mouse as they do in every host.
    return mode == Vst::kCircularMode || mode == Vst::kRelativCircularMode || mode == Vst::kLinearMode ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API Vst3Controller::openHelp (TBool)
{
    return kResultFalse;
}

tresult PLUGIN_API Vst3Controller::openAboutBox (TBool)
{
    return kResultFalse;
}

//==============================================================================
tresult PLUGIN_API Vst3Controller::connect (Vst::IConnectionPoint* other)
{
    if (other == nullptr)
        return kInvalidArgument;
    // One peer at a time: a second connect is refused until disconnect has been called with the
    // first one.
    if (peer)
        return kResultFalse;

    peer = other;
    // If the other side doesn't offer this interface, as with a host's own connection point,
    // connect still succeeds without an instance, and notify can link later.
    if (const auto source = FUnknownPtr<Vst3InstanceSource> (other))
        if (auto found = Vst3Instance::find (source->getInstanceKey()))
            link (std::move (found));
    return kResultOk;
}

tresult PLUGIN_API Vst3Controller::disconnect (Vst::IConnectionPoint* other)
{
    if (! peer || other != peer.get())
        return kResultFalse;
    peer = nullptr;
    unlink();
    return kResultOk;
}

tresult PLUGIN_API Vst3Controller::notify (Vst::IMessage* message)
{
    if (message == nullptr)
        return kInvalidArgument;

    const auto* id = message->getMessageID();
    auto* attributes = message->getAttributes();
    int64 key = 0;
    // A message counts only while nothing is linked, so a direct connection is not replaced by a
    // later number. Other messages, and numbers that find no instance, are ignored and still
    // answered with kResultOk.
    if (instance == nullptr && id != nullptr && std::strcmp (id, Vst3Component::instanceMessageId) == 0 && attributes != nullptr
        && attributes->getInt (Vst3Component::instanceKeyAttribute, key) == kResultOk)
        if (auto found = Vst3Instance::find (key))
            link (std::move (found));
    return kResultOk;
}

void Vst3Controller::link (std::shared_ptr<Vst3Instance> found)
{
    if (found == instance || description == nullptr)
        return;

    // Takes the listener off the former instance before the pointer to it is replaced; afterwards
    // it could no longer be reached.
    unlink();
    instance = std::move (found);
    instance->setEditorListener (this);

    // The copy shows whether linking changed anything: if the processor already holds the listed
    // values, the host is not asked to reread them. Both lists have the same length, since only
    // values are overwritten.
    const auto before = parameters;
    takeValuesFromInstance();
    const auto changed = ! std::equal (before.begin(), before.end(), parameters.begin(), [] (const Parameter& a, const Parameter& b)
                                       { return a.value == b.value; });
    if (changed && componentHandler)
        componentHandler->restartComponent (Vst::kParamValuesChanged);
}

void Vst3Controller::unlink()
{
    if (instance == nullptr)
        return;
    instance->setEditorListener (nullptr);
    instance.reset();
}

//==============================================================================
void Vst3Controller::exchangeWithEditor()
{
    if (instance == nullptr)
        return;
    // Host values go to the listeners first, then the editor's waiting events go to the host.
    instance->getParameters().tellListenersOfHostValues();
    editorEventsWaiting();
}

void Vst3Controller::editorEventsWaiting()
{
    if (instance == nullptr)
        return;

    // A host that answers an edit by calling back may bring more: they follow in order.
    if (exchanging)
    {
        // The nested call only leaves a mark, and the outer loop makes another pass. If event A is
        // being reported and the host's reply brings B, B goes out after A's pass instead of in
        // the middle of it.
        exchangeAgain = true;
        return;
    }

    const auto keep = instance; // a host may terminate the controller from inside an edit
    const juce::ScopedValueSetter<bool> guard (exchanging, true);
    do
    {
        exchangeAgain = false;
        keep->getParameters().takeEditorEvents ([this] (const EditorEventQueue::Event& event)
                                                {
            // Also catches a terminate during an earlier event of the same pass: the list is then
            // empty, no index fits, and the remaining events are dropped.
            if (! juce::isPositiveAndBelow (event.index, (int) parameters.size()))
                return;
            auto& parameter = parameters[(size_t) event.index];
            // Stored before the host is called, so a host that reads the parameter from inside
            // performEdit gets the new value. It is stored even when there is no handler to tell.
            if (event.type == EditorEventQueue::Type::value)
                parameter.value = (double) event.value;
            if (! componentHandler)
                return;
            switch (event.type)
            {
                case EditorEventQueue::Type::gestureBegin:
                    componentHandler->beginEdit (parameter.id);
                    break;
                case EditorEventQueue::Type::value:
                    componentHandler->performEdit (parameter.id, parameter.value);
                    break;
                case EditorEventQueue::Type::gestureEnd:
                    componentHandler->endEdit (parameter.id);
                    break;
            } });
    } while (exchangeAgain && instance == keep);
}
