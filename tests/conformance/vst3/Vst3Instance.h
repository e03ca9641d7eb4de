#pragma once

#include "HostObjects.h"
#include "ParameterChanges.h"
#include "Vst3Api.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class Vst3Module;

/** One plug-in made through the module's factory and driven as a strict host drives it: the
    component and its controller each initialised with the host context, connected (directly,
    as Steinberg's validator connects them, or through the host's proxies), the controller given
    the component handler and the component's state. The calls themselves are the interfaces'
    own: the tests decide on which thread and in which order they come.
*/
class Vst3Instance
{
public:
    enum class Connection
    {
        direct,
        throughHost
    };

    /** nullptr and a message on failure. */
    static std::unique_ptr<Vst3Instance> create (Vst3Module&, std::string& error, Connection = Connection::direct);

    /** Processing off, inactive, disconnected, both sides terminated and released, in that
        order, as a host closes a plug-in: on the calling thread, which is the host's main thread. */
    ~Vst3Instance();

    Steinberg::Vst::IComponent* component() const noexcept { return componentRef.get(); }
    Steinberg::Vst::IAudioProcessor* processor() const noexcept { return processorRef.get(); }
    Steinberg::Vst::IEditController* controller() const noexcept { return controllerRef.get(); }
    HostObjects::ComponentHandler& handler() const noexcept { return *handlerRef.get(); }
    HostObjects::HostApplication& hostContext() const noexcept { return *hostRef.get(); }
    HostObjects::ConnectionProxy* proxyToController() const noexcept { return toController.get(); }

    /** The parameters the controller lists, in its order. */
    const std::vector<Steinberg::Vst::ParameterInfo>& getInfos() const noexcept { return infos; }
    /** Ours by their titles; the host's bypass by its kIsBypass flag. */
    Steinberg::Vst::ParamID intensidad = 0, apertura = 0, bypass = 0, hostBypass = 0;

    // Main thread.
    Steinberg::tresult setup (double sampleRate, Steinberg::int32 maxBlock, Steinberg::int32 mode = Steinberg::Vst::kRealtime);
    Steinberg::tresult arrange (Steinberg::Vst::SpeakerArrangement input, Steinberg::Vst::SpeakerArrangement output);
    Steinberg::tresult setActive (bool);
    /** setup, then active: what render() needs. */
    bool prepare (double sampleRate = 48000.0, Steinberg::int32 maxBlock = 4096);
    bool isActive() const noexcept { return active; }
    double getSampleRate() const noexcept { return sampleRate; }

    // Audio thread, while active.
    Steinberg::tresult setProcessing (bool);
    bool isProcessing() const noexcept { return processing; }

    /** One process call on one input and one output bus. */
    struct Block
    {
        float* const* inputs = nullptr;
        float* const* outputs = nullptr;
        Steinberg::int32 channels = 2;
        Steinberg::int32 frames = 0;
        ParameterChanges* changes = nullptr;
        Steinberg::uint64 inputSilence = 0;
        Steinberg::uint64 outputSilence = 0; // what the plug-in set
        Steinberg::int32 mode = Steinberg::Vst::kRealtime;
        bool withBuses = true; // false: numInputs and numOutputs 0, as a host flushing parameters
        bool withContext = true; // a playing transport, advanced by each block
    };
    Steinberg::tresult process (Block&);

    // Main thread.
    /** getState of the component into memory; nothing when it answers otherwise than kResultOk. */
    std::optional<std::vector<Steinberg::uint8>> saveComponent (HostObjects::StreamOptions = {}) const;
    Steinberg::tresult loadComponent (const std::vector<Steinberg::uint8>&, HostObjects::StreamOptions = {}) const;
    /** The component's state handed to the controller, as hosts do after a load. */
    Steinberg::tresult syncController() const;
    /** The controller's value of every parameter, in its order. */
    std::vector<double> controllerValues() const;

    /** getState and setState of the controller. */
    Steinberg::tresult saveController (std::vector<Steinberg::uint8>& into) const;
    Steinberg::tresult loadController (const std::vector<Steinberg::uint8>&) const;

    /** Both sides terminated and initialised again, reconnected, the handler and the component's
        state given again: what Steinberg's validator does between its tests. */
    bool reinitialise();
    /** The component terminated as it is, active or processing, as hosts that close in a hurry
        do; the rest of the teardown is left to the destructor. */
    void terminateComponentNow();

    Vst3Instance (const Vst3Instance&) = delete;
    Vst3Instance& operator= (const Vst3Instance&) = delete;

private:
    Vst3Instance() = default;
    void connect();
    void disconnect();

    Vst3::Ref<HostObjects::HostApplication> hostRef;
    Vst3::Ref<HostObjects::ComponentHandler> handlerRef;
    Vst3::Ref<Steinberg::Vst::IComponent> componentRef;
    Vst3::Ref<Steinberg::Vst::IAudioProcessor> processorRef;
    Vst3::Ref<Steinberg::Vst::IEditController> controllerRef;
    Vst3::Ref<Steinberg::Vst::IConnectionPoint> componentPoint, controllerPoint;
    Vst3::Ref<HostObjects::ConnectionProxy> toController, toComponent;
    Vst3::Ref<ParameterChanges> outputChanges;
    std::vector<Steinberg::Vst::ParameterInfo> infos;
    Steinberg::Vst::ProcessContext context {};
    bool active = false, processing = false, componentInitialised = false, controllerInitialised = false;
    double sampleRate = 0.0;
};
