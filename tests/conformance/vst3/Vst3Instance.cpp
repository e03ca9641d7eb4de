/*
 * Brings one plug-in up step by step, passes calls through to its interfaces and takes it down
 * again. create() fills the references and the two initialised flags as it goes, and the
 * destructor reads them, so an instance abandoned halfway is undone only as far as it got.
 * setup(), setActive() and setProcessing() keep the rate and the flags that process() and the
 * destructor rely on. State travels between component and controller as bytes in memory streams,
 * with syncController() carrying it from the first to the second.
 */
#include "Vst3Instance.h"

#include "Vst3Module.h"

using namespace Steinberg;

// Every early return destroys the partly built instance, and its destructor undoes the steps
// already taken. The module must outlive the result, since the objects made here run code in its
// library.
std::unique_ptr<Vst3Instance> Vst3Instance::create (Vst3Module& module, std::string& error, Connection connection)
{
    auto* factory = module.getFactory();
    TUID componentClass {}, controllerClass {};
    if (factory == nullptr || ! module.findClasses (componentClass, controllerClass))
    {
        error = "the factory lists no audio effect with a controller class";
        return nullptr;
    }

    // The constructor is private, so std::make_unique could not reach it.
    std::unique_ptr<Vst3Instance> instance (new Vst3Instance());
    auto& self = *instance;
    self.hostRef = Vst3::Ref<HostObjects::HostApplication>::adopt (new HostObjects::HostApplication());
    self.handlerRef = Vst3::Ref<HostObjects::ComponentHandler>::adopt (new HostObjects::ComponentHandler());
    self.outputChanges = Vst3::Ref<ParameterChanges>::adopt (new ParameterChanges());

    void* object = nullptr;
    if (factory->createInstance (componentClass, Vst::IComponent_iid, &object) != kResultOk || object == nullptr)
    {
        error = "createInstance of the component class gave no IComponent";
        return nullptr;
    }
    self.componentRef = Vst3::Ref<Vst::IComponent>::adopt (static_cast<Vst::IComponent*> (object));
    if (self.componentRef->initialize (static_cast<Vst::IHostApplication*> (self.hostRef.get())) != kResultOk)
    {
        error = "the component's initialize failed";
        return nullptr;
    }
    // Set only after initialize succeeded: the destructor calls terminate() just for a side whose
    // flag is set.
    self.componentInitialised = true;
    self.processorRef = Vst3::query<Vst::IAudioProcessor> (self.componentRef.get(), Vst::IAudioProcessor_iid);
    if (! self.processorRef)
    {
        error = "the component has no IAudioProcessor";
        return nullptr;
    }

    // Hosts switch on the buses they use: the main input and output.
    for (const auto direction : { Vst::kInput, Vst::kOutput })
        if (self.componentRef->activateBus (Vst::kAudio, direction, 0, true) != kResultOk)
        {
            error = "activateBus of the main audio bus failed";
            return nullptr;
        }

    // The component's own answer must match the class found in the factory's list, compared over
    // all the bytes of a TUID. Otherwise the controller made below would not be the one the
    // component belongs with.
    TUID namedController {};
    if (self.componentRef->getControllerClassId (namedController) != kResultOk || ! Vst3::sameId (namedController, controllerClass))
    {
        error = "getControllerClassId names another class than the factory's controller";
        return nullptr;
    }
    object = nullptr;
    if (factory->createInstance (controllerClass, Vst::IEditController_iid, &object) != kResultOk || object == nullptr)
    {
        error = "createInstance of the controller class gave no IEditController";
        return nullptr;
    }
    self.controllerRef = Vst3::Ref<Vst::IEditController>::adopt (static_cast<Vst::IEditController*> (object));
    if (self.controllerRef->initialize (static_cast<Vst::IHostApplication*> (self.hostRef.get())) != kResultOk)
    {
        error = "the controller's initialize failed";
        return nullptr;
    }
    self.controllerInitialised = true;

    // Both points are needed before connect(). If one is missing the return comes first, so
    // holding both later means that connect() has run, which the destructor relies on.
    self.componentPoint = Vst3::query<Vst::IConnectionPoint> (self.componentRef.get(), Vst::IConnectionPoint_iid);
    self.controllerPoint = Vst3::query<Vst::IConnectionPoint> (self.controllerRef.get(), Vst::IConnectionPoint_iid);
    if (! self.componentPoint || ! self.controllerPoint)
    {
        error = "component or controller has no IConnectionPoint";
        return nullptr;
    }
    if (connection == Connection::throughHost)
    {
        // Each proxy wraps the side it leads to: toController stands in for the controller and is
        // what the component gets to talk to. With a direct connection both stay null.
        self.toController = Vst3::Ref<HostObjects::ConnectionProxy>::adopt (new HostObjects::ConnectionProxy (self.controllerPoint.get()));
        self.toComponent = Vst3::Ref<HostObjects::ConnectionProxy>::adopt (new HostObjects::ConnectionProxy (self.componentPoint.get()));
    }
    self.connect();
    self.controllerRef->setComponentHandler (self.handlerRef.get());
    // The controller starts from its own defaults, so it is given the component's state before
    // anyone reads values from it.
    self.syncController();

    for (int32 i = 0; i < self.controllerRef->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (self.controllerRef->getParameterInfo (i, info) != kResultOk)
        {
            error = "getParameterInfo (" + std::to_string (i) + ") failed";
            return nullptr;
        }
        self.infos.push_back (info);
        const auto title = Vst3::toUtf8 (info.title, 128);
        // The flag is tested before the titles, so a flagged parameter becomes hostBypass even
        // when it is titled "Bypass"; bypass takes only an unflagged one. An id whose parameter is
        // not listed stays 0, and of two matches the later wins.
        if ((info.flags & Vst::ParameterInfo::kIsBypass) != 0)
            self.hostBypass = info.id;
        else if (title == "Intensidad")
            self.intensidad = info.id;
        else if (title == "Apertura")
            self.apertura = info.id;
        else if (title == "Bypass")
            self.bypass = info.id;
    }
    return instance;
}

// Each side receives the other's proxy if there is one, otherwise the other's connection point
// itself.
void Vst3Instance::connect()
{
    componentPoint->connect (toController ? static_cast<Vst::IConnectionPoint*> (toController.get()) : controllerPoint.get());
    controllerPoint->connect (toComponent ? static_cast<Vst::IConnectionPoint*> (toComponent.get()) : componentPoint.get());
}

// Must hand over the same pointers as connect() did, because a side knows its peer by the object
// it was connected to.
void Vst3Instance::disconnect()
{
    componentPoint->disconnect (toController ? static_cast<Vst::IConnectionPoint*> (toController.get()) : controllerPoint.get());
    controllerPoint->disconnect (toComponent ? static_cast<Vst::IConnectionPoint*> (toComponent.get()) : componentPoint.get());
}

// The same objects are used again: references, proxies and the parameter list are kept, and only
// the calls are repeated. Disconnecting and taking the handler away come before terminate(), so
// neither side holds on to its peer or the handler while it shuts down.
bool Vst3Instance::reinitialise()
{
    disconnect();
    controllerRef->setComponentHandler (nullptr);
    controllerRef->terminate();
    componentRef->terminate();
    auto* host = static_cast<Vst::IHostApplication*> (hostRef.get());
    // Both sides are tried even if the first fails, so that each flag tells the destructor whether
    // that side still needs a terminate().
    componentInitialised = componentRef->initialize (host) == kResultOk;
    controllerInitialised = controllerRef->initialize (host) == kResultOk;
    if (! componentInitialised || ! controllerInitialised)
        return false;
    for (const auto direction : { Vst::kInput, Vst::kOutput })
        componentRef->activateBus (Vst::kAudio, direction, 0, true);
    connect();
    controllerRef->setComponentHandler (handlerRef.get());
    syncController();
    return true;
}

void Vst3Instance::terminateComponentNow()
{
    componentRef->terminate();
    // With these cleared the destructor sends the component no setProcessing, setActive or second
    // terminate(). It still disconnects the two sides and terminates the controller.
    componentInitialised = active = processing = false;
}

// The guards cover an instance that create() gave up on, where later references are null and flags
// false. The host context and handler are members released after this body, so they outlast the
// plug-in's last calls here.
Vst3Instance::~Vst3Instance()
{
    if (processing)
        setProcessing (false);
    if (active)
        setActive (false);
    if (componentPoint && controllerPoint)
        disconnect();
    if (controllerRef)
        controllerRef->setComponentHandler (nullptr);
    if (controllerInitialised)
        controllerRef->terminate();
    if (componentInitialised)
        componentRef->terminate();
    componentPoint.reset();
    controllerPoint.reset();
    toController.reset();
    toComponent.reset();
    processorRef.reset();
    controllerRef.reset();
    componentRef.reset();
}

tresult Vst3Instance::setup (double rate, int32 maxBlock, int32 mode)
{
    Vst::ProcessSetup setup { mode, Vst::kSample32, maxBlock, rate };
    const auto result = processorRef->setupProcessing (setup);
    // A refused setup keeps the former rate, so the transport in process() reports the last one
    // the plug-in accepted.
    if (result == kResultOk)
        sampleRate = rate;
    return result;
}

tresult Vst3Instance::arrange (Vst::SpeakerArrangement input, Vst::SpeakerArrangement output)
{
    return processorRef->setBusArrangements (&input, 1, &output, 1);
}

tresult Vst3Instance::setActive (bool state)
{
    const auto result = componentRef->setActive (state);
    active = state;
    return result;
}

bool Vst3Instance::prepare (double rate, int32 maxBlock)
{
    // The order matters, as VST3 allows setupProcessing only while the component is inactive. If
    // setup is refused, setActive is not called.
    return setup (rate, maxBlock) == kResultOk && setActive (true) == kResultOk;
}

tresult Vst3Instance::setProcessing (bool state)
{
    // The flag follows the request, not the answer: plug-ins may answer kNotImplemented here and
    // still process.
    processing = state;
    return processorRef->setProcessing (state);
}

// Wraps the caller's buffers without copying, so the pointer arrays must stay valid for the call
// and hold block.channels entries each. The block's outputSilence is overwritten every time.
tresult Vst3Instance::process (Block& block)
{
    Vst::AudioBusBuffers input {}, output {};
    input.numChannels = block.channels;
    input.silenceFlags = block.inputSilence;
    // The SDK's field is a plain pointer to pointers, so the constness of the pointer array has to
    // be cast away.
    input.channelBuffers32 = const_cast<Vst::Sample32**> (block.inputs);
    output.numChannels = block.channels;
    output.silenceFlags = 0;
    output.channelBuffers32 = const_cast<Vst::Sample32**> (block.outputs);

    Vst::ProcessData data {};
    data.processMode = block.mode;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = block.frames;
    data.numInputs = block.withBuses ? 1 : 0;
    data.numOutputs = block.withBuses ? 1 : 0;
    data.inputs = block.withBuses ? &input : nullptr;
    data.outputs = block.withBuses ? &output : nullptr;
    data.inputParameterChanges = block.changes;
    // One list serves all calls; emptying it first leaves only the latest block's output changes
    // in it.
    outputChanges->clear();
    data.outputParameterChanges = outputChanges.get();
    if (block.withContext)
    {
        context.state = Vst::ProcessContext::kPlaying;
        context.sampleRate = sampleRate;
        data.processContext = &context;
    }

    const auto result = processorRef->process (data);
    block.outputSilence = output.silenceFlags;
    // The position moves on even for a block sent without context. Starting at 0, after two blocks
    // of 512 frames the third is told 1024; a block of 0 frames leaves it where it is.
    context.projectTimeSamples += block.frames;
    return result;
}

std::optional<std::vector<uint8>> Vst3Instance::saveComponent (HostObjects::StreamOptions options) const
{
    const auto stream = Vst3::Ref<HostObjects::MemoryStream>::adopt (new HostObjects::MemoryStream ({}, options));
    if (componentRef->getState (stream.get()) != kResultOk)
        return std::nullopt;
    return stream->getBytes();
}

// Only the component takes the state; call syncController() afterwards to bring the controller in
// line.
tresult Vst3Instance::loadComponent (const std::vector<uint8>& bytes, HostObjects::StreamOptions options) const
{
    const auto stream = Vst3::Ref<HostObjects::MemoryStream>::adopt (new HostObjects::MemoryStream (bytes, options));
    return componentRef->setState (stream.get());
}

// Answers kResultFalse without touching the controller when the component does not give its state.
// The bytes go into a new stream, apart from the one they were saved through.
tresult Vst3Instance::syncController() const
{
    const auto saved = saveComponent();
    if (! saved.has_value())
        return kResultFalse;
    const auto stream = Vst3::Ref<HostObjects::MemoryStream>::adopt (new HostObjects::MemoryStream (*saved));
    return controllerRef->setComponentState (stream.get());
}

// Goes by the list read in create(), so the value at an index belongs to getInfos() at that index.
std::vector<double> Vst3Instance::controllerValues() const
{
    std::vector<double> values;
    for (const auto& info : infos)
        values.push_back (controllerRef->getParamNormalized (info.id));
    return values;
}

tresult Vst3Instance::saveController (std::vector<uint8>& into) const
{
    const auto stream = Vst3::Ref<HostObjects::MemoryStream>::adopt (new HostObjects::MemoryStream());
    const auto result = controllerRef->getState (stream.get());
    // Unlike saveComponent(), this replaces the caller's bytes whatever the result, so check the
    // result before using them.
    into = stream->getBytes();
    return result;
}

tresult Vst3Instance::loadController (const std::vector<uint8>& bytes) const
{
    const auto stream = Vst3::Ref<HostObjects::MemoryStream>::adopt (new HostObjects::MemoryStream (bytes));
    return controllerRef->setState (stream.get());
}
