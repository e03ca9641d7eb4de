#pragma once

#include "CorrelationMeter.h"
#include "FractionalDelayLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** The Qyx Marlune stereo widener: two short fractional delays recombined as
    mid and side, mixed with the direct signal, with output correlation metering.
*/
class MarluneAudioProcessor : public juce::AudioProcessor
{
public:
    MarluneAudioProcessor();
    ~MarluneAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Loads a saved state; false, with nothing changed, when the block is damaged or foreign.
        For hosts that can be told (setStateInformation has no answer). */
    bool restoreState (const void* data, int sizeInBytes);

    bool isBusesLayoutSupported (const BusesLayout&) const override;

    // Meter values for the editor; safe to call from any thread.
    bool isStereo() const noexcept { return stereo.load (std::memory_order_relaxed); }
    bool isSignalPresent() const noexcept { return meter.isSignalPresent(); }
    float getCorrelation() const noexcept { return meter.getCorrelation(); }

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** Samples each delay line holds at this rate: room for the longer delay plus a margin. */
    static int getDelayCapacity (double sampleRate) noexcept;

    juce::AudioProcessorValueTreeState parameters;

private:
    struct GainTargets
    {
        float wet, dry, side;
    };

    GainTargets computeTargets() const noexcept;

    FractionalDelayLine leftDelay;
    FractionalDelayLine rightDelay;

    double currentSampleRate = 44100.0;

    juce::AudioParameterFloat* intensityParameter = nullptr;
    juce::AudioParameterFloat* aperturaParameter = nullptr;
    juce::AudioParameterBool* bypassParameter = nullptr;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> wetGain, dryGain, sideScale;

    std::atomic<bool> stereo { true };
    CorrelationMeter meter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarluneAudioProcessor)
};
