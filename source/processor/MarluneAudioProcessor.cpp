#include "MarluneAudioProcessor.h"

#include "ParameterIDs.h"
#include "editor/MarluneAudioProcessorEditor.h"

#include <cmath>
#include <cstring>

namespace
{
    constexpr double leftDelaySeconds = 0.012;
    constexpr double rightDelaySeconds = 0.023;
    constexpr double gainRampSeconds = 0.02;
    constexpr double sideRampSeconds = 0.05;

    constexpr float fastTimeConstant = 0.05f;
    constexpr float slowTimeConstant = 0.3f;
    constexpr double holdSeconds = 0.3;
    constexpr float correlationGuard = 1e-9f;
    constexpr float signalThreshold = 0.001f * 0.001f;

    constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!", the framework's XML-in-binary marker

    // The same checks as the framework's getXmlFromBinary, but with the text validated
    // as UTF-8 first: the framework's decoder trusts a damaged block's lead bytes and
    // reads past the end of the host's buffer.
    std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
    {
        if (data == nullptr || sizeInBytes <= 8)
            return {};

        const auto* bytes = static_cast<const char*> (data);

        if (juce::ByteOrder::littleEndianInt (bytes) != stateMagic)
            return {};

        const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

        if (length <= 0)
            return {};

        auto textBytes = juce::jmin (sizeInBytes - 8, length);

        if (const auto* terminator = std::memchr (bytes + 8, 0, (size_t) textBytes))
            textBytes = (int) (static_cast<const char*> (terminator) - (bytes + 8));

        if (! juce::CharPointer_UTF8::isValidString (bytes + 8, textBytes))
            return {};

        return juce::parseXML (juce::String::fromUTF8 (bytes + 8, textBytes));
    }

    juce::String valueToWholeNumber (float value, int /*maximumStringLength*/)
    {
        return juce::String (juce::roundToInt (value));
    }
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout MarluneAudioProcessor::createParameterLayout()
{
    const juce::NormalisableRange<float> scale { 1.0f, 10.0f, 0.01f, 1.0f };
    const auto attributes = juce::AudioParameterFloatAttributes().withStringFromValueFunction (valueToWholeNumber);

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (ParameterIDs::intensity, "Intensidad", scale, 1.0f, attributes));
    layout.add (std::make_unique<juce::AudioParameterFloat> (ParameterIDs::apertura, "Apertura", scale, 1.0f, attributes));
    layout.add (std::make_unique<juce::AudioParameterBool> (ParameterIDs::bypass, "Bypass", false));
    return layout;
}

MarluneAudioProcessor::MarluneAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , parameters (*this, nullptr, "PARAMETERS", createParameterLayout())
{
    intensityValue = parameters.getRawParameterValue (ParameterIDs::intensity.getParamID());
    aperturaValue = parameters.getRawParameterValue (ParameterIDs::apertura.getParamID());
    bypassValue = parameters.getRawParameterValue (ParameterIDs::bypass.getParamID());
}

MarluneAudioProcessor::~MarluneAudioProcessor() = default;

const juce::String MarluneAudioProcessor::getName() const
{
    return "Qyx Marlune";
}

//==============================================================================
MarluneAudioProcessor::GainTargets MarluneAudioProcessor::computeTargets() const noexcept
{
    // Single precision, in this exact order: saved sessions must sound the same bit for bit.
    const auto intensity = intensityValue->load (std::memory_order_relaxed);
    const auto apertura = aperturaValue->load (std::memory_order_relaxed);
    const auto bypassed = bypassValue->load (std::memory_order_relaxed) > 0.5f;

    const auto side = ((apertura - 1.0f) * 95.0f / 9.0f + 5.0f) / 100.0f;

    if (bypassed)
        return { 0.0f, 1.0f, side };

    const auto wetDb = (intensity - 1.0f) * 29.0f / 9.0f - 30.0f;
    const auto dryDb = -((intensity - 1.0f) * 9.0f / 9.0f);
    return { juce::Decibels::decibelsToGain (wetDb), juce::Decibels::decibelsToGain (dryDb), side };
}

void MarluneAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    currentSampleRate = sampleRate;

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) juce::jmax (0, maximumExpectedSamplesPerBlock), 1 };
    const auto capacity = juce::jmax (64, (int) std::ceil (sampleRate * 0.001) + (int) std::ceil (sampleRate * rightDelaySeconds));

    leftDelay.prepare (spec);
    rightDelay.prepare (spec);
    leftDelay.setMaximumDelayInSamples (capacity);
    rightDelay.setMaximumDelayInSamples (capacity);
    leftDelay.setDelay ((float) (sampleRate * leftDelaySeconds));
    rightDelay.setDelay ((float) (sampleRate * rightDelaySeconds));

    wetGain.reset (sampleRate, gainRampSeconds);
    dryGain.reset (sampleRate, gainRampSeconds);
    sideScale.reset (sampleRate, sideRampSeconds);

    const auto targets = computeTargets();
    wetGain.setCurrentAndTargetValue (targets.wet);
    dryGain.setCurrentAndTargetValue (targets.dry);
    sideScale.setCurrentAndTargetValue (targets.side);

    const auto rate = (float) sampleRate;
    fastCoefficient = std::exp (-1.0f / (rate * fastTimeConstant));
    slowCoefficient = std::exp (-1.0f / (rate * slowTimeConstant));
    holdSamples = (int32_t) (sampleRate * holdSeconds);
    resetMeters();
    stereo = getTotalNumInputChannels() >= 2 && getTotalNumOutputChannels() >= 2;
}

void MarluneAudioProcessor::releaseResources() {}

void MarluneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto isStereoBlock = buffer.getNumChannels() >= 2;
    stereo.store (isStereoBlock, std::memory_order_relaxed);

    if (! isStereoBlock)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    const auto numSamples = buffer.getNumSamples();

    const auto targets = computeTargets();
    wetGain.setTargetValue (targets.wet);
    dryGain.setTargetValue (targets.dry);
    sideScale.setTargetValue (targets.side);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto xl = left[i];
        const auto xr = right[i];

        leftDelay.pushSample (0, xl);
        rightDelay.pushSample (0, xr);

        const auto dl = leftDelay.popSample (0);
        const auto dr = rightDelay.popSample (0);

        const auto w = wetGain.getNextValue();
        const auto wl = w * dl;
        const auto wr = w * dr;

        const auto k = sideScale.getNextValue();
        const auto mid = (wr + wl) * 0.5f;
        const auto side = ((wl - wr) * 0.5f) * k;

        const auto g = dryGain.getNextValue();
        const auto norm = 1.0f / std::sqrt (g * g + w * w);

        left[i] = (g * xl + (side + mid)) * norm;
        right[i] = (g * xr + (mid - side)) * norm;

        updateMeters (left[i], right[i]);
    }
}

//==============================================================================
void MarluneAudioProcessor::resetMeters() noexcept
{
    avgLL = avgRR = avgLR = 0.0f;
    instantCorrelation = 0.0f;
    correlation = 0.0f;
    signalPresent = false;
    silentSamples = 0;
}

void MarluneAudioProcessor::updateMeters (float yl, float yr) noexcept
{
    const auto a = fastCoefficient;
    const auto b = slowCoefficient;

    avgLR = (1.0f - a) * (yr * yl) + a * avgLR;
    avgLL = (1.0f - a) * (yl * yl) + a * avgLL;
    avgRR = (1.0f - a) * (yr * yr) + a * avgRR;

    const auto power = (avgRR + avgLL) * 0.5f;

    // A non-finite output sample would poison the averages for good; start the
    // measurement afresh instead. Both powers are non-negative, so checking their
    // sum covers every average (a non-finite product L*R implies one of them too).
    if (! std::isfinite (power))
    {
        avgLL = avgRR = avgLR = 0.0f;
        instantCorrelation = 0.0f;
        correlation.store (0.0f, std::memory_order_relaxed);
        signalPresent.store (false, std::memory_order_relaxed);
        silentSamples = 0;
        return;
    }

    const auto r = avgLR / (std::sqrt (avgRR * avgLL) + correlationGuard);
    instantCorrelation = r < -1.0f ? -1.0f : juce::jmin (1.0f, r);

    const auto smoothed = b * correlation.load (std::memory_order_relaxed) + (1.0f - b) * instantCorrelation;
    correlation.store (smoothed, std::memory_order_relaxed);

    if (power > signalThreshold)
    {
        signalPresent.store (true, std::memory_order_relaxed);
        silentSamples = 0;
    }
    else if (silentSamples <= holdSamples) // stop counting once past the hold: no wrap in long silence
    {
        if (++silentSamples > holdSamples)
            signalPresent.store (false, std::memory_order_relaxed);
    }
}

//==============================================================================
double MarluneAudioProcessor::getTailLengthSeconds() const { return 0.05; }
bool MarluneAudioProcessor::acceptsMidi() const { return false; }
bool MarluneAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* MarluneAudioProcessor::createEditor()
{
    return new MarluneAudioProcessorEditor (*this);
}

bool MarluneAudioProcessor::hasEditor() const { return true; }

int MarluneAudioProcessor::getNumPrograms() { return 1; }
int MarluneAudioProcessor::getCurrentProgram() { return 0; }
void MarluneAudioProcessor::setCurrentProgram (int) {}

const juce::String MarluneAudioProcessor::getProgramName (int index)
{
    // VST3 hosts list the single program, and an unnamed one fails validation.
    return index == 0 ? "Default" : juce::String();
}

void MarluneAudioProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void MarluneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (const auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void MarluneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = readStateXml (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
        return;

    // A "nan" or "inf" value would reach the parameters unclamped and silence the
    // output with NaNs for the rest of the session: such a block is as bad as a broken one.
    for (const auto* child : xml->getChildIterator())
        if (child->hasAttribute ("value") && ! std::isfinite (child->getDoubleAttribute ("value")))
            return;

    parameters.replaceState (juce::ValueTree::fromXml (*xml));
}

bool MarluneAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();

    if (input != juce::AudioChannelSet::mono() && input != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainOutputChannelSet() == input;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MarluneAudioProcessor();
}
