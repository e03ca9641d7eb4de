#pragma once

#include "Vst3Api.h"
#include "Vst3Instance.h"
#include "Vst3UnitInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

class MarluneAudioProcessor;

/** The edit controller of one plug-in instance: the parameter list, values and texts as hosts
    see them, and the editor.

    It answers for the parameters on its own from initialize on (its own processor describes
    them), so a host may ask before it connects the controller to the component. Once
    connected it works on the component's processor in the same process: it finds it by asking
    the component, or, where the host's connection points stand between the two, by the number
    the component sends in a message. The editor's gestures and values go to the host through
    IComponentHandler on the main thread, in the order they happened; values the host set are
    not sent back.
*/
class Vst3Controller : public Steinberg::Vst::IEditController
    , public Steinberg::Vst::IEditController2
    , public Steinberg::Vst::IConnectionPoint
    , public Steinberg::Vst::IMidiMapping
    , public Vst3UnitInfo
    , private Vst3Instance::EditorListener
{
public:
    Vst3Controller();
    ~Vst3Controller() override;

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return refCount.add(); }
    Steinberg::uint32 PLUGIN_API release() override { return refCount.release (this); }

    // IPluginBase
    Steinberg::tresult PLUGIN_API initialize (Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;

    // IEditController
    Steinberg::tresult PLUGIN_API setComponentState (Steinberg::IBStream*) override;
    Steinberg::tresult PLUGIN_API setState (Steinberg::IBStream*) override;
    Steinberg::tresult PLUGIN_API getState (Steinberg::IBStream*) override;
    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::tresult PLUGIN_API getParameterInfo (Steinberg::int32 paramIndex, Steinberg::Vst::ParameterInfo&) override;
    Steinberg::tresult PLUGIN_API getParamStringByValue (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue, Steinberg::Vst::String128) override;
    Steinberg::tresult PLUGIN_API getParamValueByString (Steinberg::Vst::ParamID, Steinberg::Vst::TChar*, Steinberg::Vst::ParamValue&) override;
    Steinberg::Vst::ParamValue PLUGIN_API normalizedParamToPlain (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override;
    Steinberg::Vst::ParamValue PLUGIN_API plainParamToNormalized (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override;
    Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized (Steinberg::Vst::ParamID) override;
    Steinberg::tresult PLUGIN_API setParamNormalized (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override;
    Steinberg::tresult PLUGIN_API setComponentHandler (Steinberg::Vst::IComponentHandler*) override;
    Steinberg::IPlugView* PLUGIN_API createView (Steinberg::FIDString name) override;

    // IEditController2
    Steinberg::tresult PLUGIN_API setKnobMode (Steinberg::Vst::KnobMode) override;
    Steinberg::tresult PLUGIN_API openHelp (Steinberg::TBool onlyCheck) override;
    Steinberg::tresult PLUGIN_API openAboutBox (Steinberg::TBool onlyCheck) override;

    // IMidiMapping: no controller of a MIDI input is any parameter's (there is no MIDI input).
    Steinberg::tresult PLUGIN_API getMidiControllerAssignment (Steinberg::int32, Steinberg::int16, Steinberg::Vst::CtrlNumber, Steinberg::Vst::ParamID&) override
    {
        return Steinberg::kResultFalse;
    }

    // IConnectionPoint
    Steinberg::tresult PLUGIN_API connect (Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API disconnect (Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API notify (Steinberg::Vst::IMessage*) override;

    /** What the host gave initialize. */
    Steinberg::FUnknown* getHostContext() const noexcept { return hostContext.get(); }

    /** Main thread: hands the editor's events to the host and the listeners the host's values
        the audio thread took (the editor's view calls it on its timer). */
    void exchangeWithEditor();

private:
    /** A parameter as hosts see it: described by the controller's own processor (or, for the
        host bypass, its own switch), valued as the host last set it. */
    struct Parameter
    {
        Steinberg::Vst::ParamID id = 0;
        juce::AudioProcessorParameter* description = nullptr;
        double value = 0.0;
        bool isHostBypass = false;
    };

    Parameter* find (Steinberg::Vst::ParamID) noexcept;
    void link (std::shared_ptr<Vst3Instance>);
    void unlink();
    void takeValuesFromInstance();
    void applyToInstance (const Parameter&);
    void editorEventsWaiting() override;

    Vst3RefCount refCount;
    Steinberg::IPtr<Steinberg::FUnknown> hostContext;
    Steinberg::IPtr<Steinberg::Vst::IComponentHandler> componentHandler;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> peer;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> framework;
    std::unique_ptr<MarluneAudioProcessor> description;
    juce::AudioParameterBool hostBypassDescription { "byps", "Bypass", false };
    std::vector<Parameter> parameters;
    std::shared_ptr<Vst3Instance> instance;
    bool exchanging = false, exchangeAgain = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vst3Controller)
};
