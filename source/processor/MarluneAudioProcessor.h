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

    /** Starts afresh as after prepareToPlay: silent delay lines, gains at their targets, meters
        reset. Allocates nothing, so hosts may call it on the audio thread. */
    void reset() noexcept override;

    /** True when the output stays exactly silent for as long as the input does, with the gains
        and meters at rest: a host may then stop calling processBlock until input returns. The
        meters are brought to where any length of silence leaves them, so that sleeping and
        processing silence look the same. Audio thread only. */
    bool restIfSilent() noexcept;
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
    void countSilentInput (const juce::AudioBuffer<float>&) noexcept;

    FractionalDelayLine leftDelay;
    FractionalDelayLine rightDelay;

    double currentSampleRate = 44100.0;

    juce::AudioParameterFloat* intensityParameter = nullptr;
    juce::AudioParameterFloat* aperturaParameter = nullptr;
    juce::AudioParameterBool* bypassParameter = nullptr;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> wetGain, dryGain, sideScale;

    std::atomic<bool> stereo { true };
    CorrelationMeter meter;

    // Input frames, up to the last block's end, that were exactly silent on every channel.
    int silentInputFrames = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarluneAudioProcessor)
};
