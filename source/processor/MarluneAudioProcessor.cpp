#include "MarluneAudioProcessor.h"

#include "ParameterIDs.h"
#include "common/FrameworkNumbers.h"
#include "common/Utf8Check.h"
#include "editor/MarluneAudioProcessorEditor.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr double leftDelaySeconds = 0.012;
constexpr double rightDelaySeconds = 0.023;
constexpr double gainRampSeconds = 0.02;
constexpr double sideRampSeconds = 0.05;

constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!", the framework's XML-in-binary marker

// Found by fuzzing: a hexadecimal character reference cut by the end of the text ("&#xa"),
// also of a text an unknown entity expands to, makes the framework's parser step over the
// terminator and read on past the end. A saved block holds only the references the framework
// writes (and no document type, which could declare entities), so any other is refused.
bool referencesAreWellFormed (const juce::String& text)
{
    for (auto i = text.indexOfChar ('&'); i >= 0; i = text.indexOfChar (i + 1, '&'))
    {
        const auto candidate = text.substring (i + 1, i + 16);
        const auto end = candidate.indexOfChar (';');

        if (end <= 0)
            return false;

        const auto name = candidate.substring (0, end);

        if (name.equalsIgnoreCase ("amp") || name.equalsIgnoreCase ("quot") || name.equalsIgnoreCase ("apos")
            || name.equalsIgnoreCase ("lt") || name.equalsIgnoreCase ("gt"))
            continue;

        const auto hex = name.startsWithIgnoreCase ("#x");
        const auto digits = name.substring (hex ? 2 : 1);

        if (! name.startsWithChar ('#') || digits.isEmpty() || digits.length() > (hex ? 8 : 12)
            || ! digits.containsOnly (hex ? "0123456789abcdefABCDEF" : "0123456789"))
            return false;
    }

    return true;
}

// The same checks as the framework's getXmlFromBinary, but with the text validated
// as UTF-8 first: the framework's decoder trusts a damaged block's lead bytes and
// reads past the end of the host's buffer. The check is our own so that a damaged
// block gets the same verdict whichever framework version the product is built with.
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

    if (! Utf8Check::isValid (bytes + 8, (size_t) textBytes))
        return {};

    const auto text = juce::String::fromUTF8 (bytes + 8, textBytes);

    // The framework's parser loops for ever on a processing instruction followed by text
    // inside an element ("<A><?x?>b</A>", found by fuzzing); the only one a saved block
    // holds is the declaration that opens it.
    if (text.trimStart().indexOf (1, "<?") >= 0)
        return {};

    // The declaration is skipped unparsed, references and all.
    const auto afterDeclaration = text.trimStart().startsWith ("<?") ? text.fromFirstOccurrenceOf ("?>", false, false) : text;

    if (! referencesAreWellFormed (afterDeclaration) || afterDeclaration.containsIgnoreCase ("<!DOCTYPE"))
        return {};

    // The framework's parser forgives a root element whose end tag was cut short
    // ("</PARAMETERS"), as when a block loses its last bytes: what such a block holds is
    // part of a session, and it is refused like other damage. (A root left open it refuses.)
    if (! text.trimEnd().endsWithChar ('>'))
        return {};

    return juce::parseXML (text);
}

// What the framework's parser lets through but the tree cannot keep, found by fuzzing:
// character references decode to any number, surrogates and values above U+10FFFF too, and
// the tree would save a block that no longer loads; an element with an attribute twice
// (id="intensity" id="apertura") is found by the first and saved with the second, so the
// next save files one parameter's value under another's name.
bool treeCanKeep (const juce::XmlElement& element)
{
    const auto isValid = [] (const juce::String& text)
    { return Utf8Check::isValid (text.toRawUTF8(), text.getNumBytesAsUTF8()); };

    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        if (! isValid (element.getAttributeValue (i)))
            return false;

        for (int j = 0; j < i; ++j)
            if (element.getAttributeName (j) == element.getAttributeName (i))
                return false;
    }

    if (element.isTextElement() && ! isValid (element.getText()))
        return false;

    for (const auto* child : element.getChildIterator())
        if (! treeCanKeep (*child))
            return false;

    return true;
}

juce::String valueToWholeNumber (float value, int /*maximumStringLength*/)
{
    return juce::String (juce::roundToInt (value));
}

// A typed "nan" would reach the parameter as NaN and silence the output for the rest of the
// session. Texts that are no finite number count as the lowest value, as texts without any
// number already do.
float numberFromText (const juce::String& text)
{
    const auto value = text.getFloatValue();
    return std::isfinite (value) ? value : 1.0f;
}

// A target within rounding of the current one leaves a running ramp alone. JUCE versions
// disagree here (exact comparison, this tolerance, or none, which would restart the ramp
// every block and make the sound depend on the block size), so the rule is kept here.
void setTarget (juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>& value, float target) noexcept
{
    const auto current = value.getTargetValue();
    const auto difference = std::abs (target - current);
    const auto close = difference <= std::numeric_limits<float>::min()
                       || difference <= std::numeric_limits<float>::epsilon() * juce::jmax (std::abs (target), std::abs (current));

    if (! close)
        value.setTargetValue (target);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout MarluneAudioProcessor::createParameterLayout()
{
    const juce::NormalisableRange<float> scale { 1.0f, 10.0f, 0.01f, 1.0f };
    const auto attributes = juce::AudioParameterFloatAttributes().withStringFromValueFunction (valueToWholeNumber).withValueFromStringFunction (numberFromText);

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
    // The audio thread reads the parameters' own values: a wrapper may set them without the
    // listener calls (and their locks) that keep the tree's copies current.
    intensityParameter = dynamic_cast<juce::AudioParameterFloat*> (parameters.getParameter (ParameterIDs::intensity.getParamID()));
    aperturaParameter = dynamic_cast<juce::AudioParameterFloat*> (parameters.getParameter (ParameterIDs::apertura.getParamID()));
    bypassParameter = dynamic_cast<juce::AudioParameterBool*> (parameters.getParameter (ParameterIDs::bypass.getParamID()));
    jassert (intensityParameter != nullptr && aperturaParameter != nullptr && bypassParameter != nullptr);
}

MarluneAudioProcessor::~MarluneAudioProcessor() = default;

const juce::String MarluneAudioProcessor::getName() const
{
    return "Qyx Marlune";
}

//==============================================================================
MarluneAudioProcessor::GainTargets MarluneAudioProcessor::computeTargets() const noexcept
{
    // A host may hand over a value outside the scale, or no number at all; the scale's own
    // ends stand in, rather than gains that stay NaN for the rest of the session.
    auto onScale = [] (float value) noexcept
    { return value >= 1.0f ? juce::jmin (value, 10.0f) : 1.0f; };

    // Single precision, in this exact order: saved sessions must sound the same bit for bit.
    const auto intensity = onScale (intensityParameter->get());
    const auto apertura = onScale (aperturaParameter->get());
    const auto bypassed = bypassParameter->get();

    const auto side = ((apertura - 1.0f) * 95.0f / 9.0f + 5.0f) / 100.0f;

    if (bypassed)
        return { 0.0f, 1.0f, side };

    const auto wetDb = (intensity - 1.0f) * 29.0f / 9.0f - 30.0f;
    const auto dryDb = -((intensity - 1.0f) * 9.0f / 9.0f);
    return { juce::Decibels::decibelsToGain (wetDb), juce::Decibels::decibelsToGain (dryDb), side };
}

int MarluneAudioProcessor::getDelayCapacity (double sampleRate) noexcept
{
    return juce::jmax (64, (int) std::ceil (sampleRate * 0.001) + (int) std::ceil (sampleRate * rightDelaySeconds));
}

void MarluneAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    currentSampleRate = sampleRate;

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) juce::jmax (0, maximumExpectedSamplesPerBlock), 1 };
    const auto capacity = getDelayCapacity (sampleRate);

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

    meter.prepare (sampleRate);
    stereo = getTotalNumInputChannels() >= 2 && getTotalNumOutputChannels() >= 2;
    silentInputFrames = 0;
}

void MarluneAudioProcessor::releaseResources() {}

void MarluneAudioProcessor::reset() noexcept
{
    leftDelay.reset();
    rightDelay.reset();

    const auto targets = computeTargets();
    wetGain.setCurrentAndTargetValue (targets.wet);
    dryGain.setCurrentAndTargetValue (targets.dry);
    sideScale.setCurrentAndTargetValue (targets.side);

    meter.reset();
    silentInputFrames = 0;
}

bool MarluneAudioProcessor::restIfSilent() noexcept
{
    // Once the delay lines hold nothing but the silence pushed into them, silent input gives
    // exactly silent output.
    const auto flushed = silentInputFrames > juce::jmax (leftDelay.getMaximumDelayInSamples(), rightDelay.getMaximumDelayInSamples()) + 4;
    const auto ramping = wetGain.isSmoothing() || dryGain.isSmoothing() || sideScale.isSmoothing();

    if (! flushed || ramping || meter.isSignalPresent())
        return false;

    meter.settle();
    return true;
}

void MarluneAudioProcessor::countSilentInput (const juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    auto trailing = numSamples;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);
        auto silent = 0;

        while (silent < trailing && samples[numSamples - 1 - silent] == 0.0f)
            ++silent;

        trailing = silent;
    }

    constexpr auto ceiling = std::numeric_limits<int>::max() / 2;
    silentInputFrames = trailing == numSamples ? juce::jmin (ceiling, silentInputFrames + numSamples) : trailing;
}

void MarluneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto isStereoBlock = buffer.getNumChannels() >= 2;
    stereo.store (isStereoBlock, std::memory_order_relaxed);
    countSilentInput (buffer);

    if (! isStereoBlock)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    const auto numSamples = buffer.getNumSamples();

    const auto targets = computeTargets();
    setTarget (wetGain, targets.wet);
    setTarget (dryGain, targets.dry);
    setTarget (sideScale, targets.side);

    // The per-sample steps run as passes over short runs of samples: both delay lines, then
    // the mix, then the meters. Every sample sees the same operations in the same order as in
    // one sample-by-sample loop, but each pass keeps its state in registers.
    constexpr int runLength = 128;
    float delayedLeft[runLength], delayedRight[runLength];

    // One frame: the wet pair recombined as mid and side, the direct signal added, the sum normalised.
    auto widen = [&] (int i, int j, float w, float k, float g, float norm) noexcept
    {
        const auto wl = w * delayedLeft[j];
        const auto wr = w * delayedRight[j];
        const auto mid = (wr + wl) * 0.5f;
        const auto side = ((wl - wr) * 0.5f) * k;

        left[i] = (g * left[i] + (side + mid)) * norm;
        right[i] = (g * right[i] + (mid - side)) * norm;
    };

    // While a ramp runs every sample steps the gains and needs its own normalisation; otherwise
    // the gains, and with them the normalisation, are the same for every sample of the block.
    const auto ramping = wetGain.isSmoothing() || dryGain.isSmoothing() || sideScale.isSmoothing();
    auto wet = wetGain, dry = dryGain, sideShare = sideScale;

    const auto steadyW = wet.getTargetValue();
    const auto steadyK = sideShare.getTargetValue();
    const auto steadyG = dry.getTargetValue();
    const auto steadyNorm = 1.0f / std::sqrt (steadyG * steadyG + steadyW * steadyW);

    for (int start = 0; start < numSamples; start += runLength)
    {
        const auto length = juce::jmin (runLength, numSamples - start);
        leftDelay.process (left + start, delayedLeft, length);
        rightDelay.process (right + start, delayedRight, length);

        if (ramping)
        {
            for (int j = 0; j < length; ++j)
            {
                const auto w = wet.getNextValue();
                const auto k = sideShare.getNextValue();
                const auto g = dry.getNextValue();
                widen (start + j, j, w, k, g, 1.0f / std::sqrt (g * g + w * w));
            }
        }
        else
        {
            for (int j = 0; j < length; ++j)
                widen (start + j, j, steadyW, steadyK, steadyG, steadyNorm);
        }
    }

    wetGain = wet;
    dryGain = dry;
    sideScale = sideShare;

    // The meters read the output just written; a pass of their own keeps their state in registers.
    meter.process (left, right, numSamples);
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
    auto state = parameters.copyState();

    // After a restore the tree may still hold the loaded text ("7.65") where the parameter holds
    // the nearest float (7.6499996f): the block saves what the parameters hold, so that a
    // loaded and saved block does not depend on how the framework compares the two.
    // A value that is no number (a host may send one) saves as the default, so that the block
    // still loads with every other setting.
    for (auto child : state)
        if (auto* parameter = parameters.getParameter (child.getProperty ("id").toString()))
        {
            const auto value = parameter->getValue();
            child.setProperty ("value", parameter->convertFrom0to1 (std::isfinite (value) ? value : parameter->getDefaultValue()), nullptr);
        }

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void MarluneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreState (data, sizeInBytes);
}

bool MarluneAudioProcessor::restoreState (const void* data, int sizeInBytes)
{
    const auto xml = readStateXml (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parameters.state.getType().toString()) || ! treeCanKeep (*xml))
        return false;

    // A "nan" or "inf" value would reach the parameters unclamped and silence the
    // output with NaNs for the rest of the session: such a block is as bad as a broken one.
    // So is a value the framework cannot read without overflowing.
    for (const auto* child : xml->getChildIterator())
    {
        if (! child->hasAttribute ("value"))
            continue;

        const auto& text = child->getStringAttribute ("value");

        if (FrameworkNumbers::holdsOverlongNumber (text.toRawUTF8(), text.getNumBytesAsUTF8(), false)
            || ! std::isfinite (child->getDoubleAttribute ("value")))
            return false;
    }

    parameters.replaceState (juce::ValueTree::fromXml (*xml));
    return true;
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
