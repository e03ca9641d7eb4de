/*
 * Builds a processor with its parameter bridge and files each instance in a process-wide map under
 * a number, through which find hands out shared ownership. Editor events travel from the bridge to
 * editorEventArrived, which moves them to the message thread; there the listener is told of them,
 * or they are drained when there is none.
 */
#include "Vst3Instance.h"

#include "processor/MarluneAudioProcessor.h"

#include <cmath>
#include <map>
#include <mutex>

namespace
{
// Every live instance of the module by its number: a controller told a number in a message takes
// the instance only from here, never from an address the message carries.
struct Registry
{
    // Guards both the map and the next number.
    std::mutex lock;
    std::map<juce::int64, std::weak_ptr<Vst3Instance>> instances;
    // The start lies between 1 and 2^46, so no key equals 0, which an instance holds until create
    // files it.
    juce::int64 next = (juce::Random::getSystemRandom().nextInt64() & 0x3fffffffffff) + 1;
};

Registry& registry()
{
    static Registry instances;
    return instances;
}
} // namespace

std::shared_ptr<Vst3Instance> Vst3Instance::create()
{
    std::shared_ptr<Vst3Instance> instance (new Vst3Instance());
    auto& all = registry();
    const std::lock_guard<std::mutex> lock (all.lock);
    instance->key = all.next++;
    all.instances[instance->key] = instance;
    return instance;
}

std::shared_ptr<Vst3Instance> Vst3Instance::find (juce::int64 key)
{
    auto& all = registry();
    const std::lock_guard<std::mutex> lock (all.lock);
    const auto found = all.instances.find (key);
    // Yields null too when the last owner has gone but the destructor has not yet erased the
    // entry.
    return found != all.instances.end() ? found->second.lock() : nullptr;
}

Vst3Instance::Vst3Instance()
{
    // Set first, so that the processor's constructor already finds the wrapper type in place.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_VST3;
    processor = std::make_unique<MarluneAudioProcessor>();
    processor->setProcessingPrecision (juce::AudioProcessor::singlePrecision);
    parameters = std::make_unique<ParameterBridge> (
        *processor,
        [] {},
        [this]
        { editorEventArrived(); });
}

Vst3Instance::~Vst3Instance()
{
    // A pending update would otherwise reach members being torn down.
    cancelPendingUpdate();
    {
        auto& all = registry();
        const std::lock_guard<std::mutex> lock (all.lock);
        all.instances.erase (key);
    }
    // The bridge was built on a reference to the processor, so it goes first.
    parameters.reset();
    processor.reset();
}

double Vst3Instance::toWholeStep (const juce::AudioProcessorParameter& parameter, double value) noexcept
{
    const auto steps = parameter.getNumSteps();
    // A single step would make the divisor below zero.
    if (! parameter.isDiscrete() || steps <= 1 || steps >= 0x7fffffff)
        return value;
    const auto last = (double) (steps - 1);
    // With 5 steps, 0.3 gives floor (1.5) = 1, so 0.25; 1.0 gives 5, which is capped at 4, so 1.0.
    return juce::jmin (last, std::floor (juce::jlimit (0.0, 1.0, value) * (last + 1.0))) / last;
}

void Vst3Instance::setHostBypass (double value) noexcept
{
    // The value alone: nothing listens to the switch but the processing.
    auto& parameter = static_cast<juce::AudioProcessorParameter&> (hostBypass);
    const auto newValue = value >= 0.5 ? 1.0f : 0.0f;
    if (parameter.getValue() != newValue)
        parameter.setValue (newValue);
}

void Vst3Instance::setEditorListener (EditorListener* listener)
{
    editorListener = listener;
}

void Vst3Instance::editorEventArrived()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

void Vst3Instance::handleAsyncUpdate()
{
    if (editorListener != nullptr)
        editorListener->editorEventsWaiting();
    else
        parameters->takeEditorEvents ([] (const EditorEventQueue::Event&) {}); // no host to tell
}
