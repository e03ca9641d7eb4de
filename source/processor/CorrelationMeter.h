#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

/** Measures the processor's output: the smoothed correlation of left and right, and whether
    it carries signal (with a hold). The audio thread writes; any thread may read the two
    published values.
*/
class CorrelationMeter
{
public:
    CorrelationMeter() = default;

    /** Works out the constants for this rate and starts afresh. Call while audio is stopped. */
    void prepare (double sampleRate) noexcept;

    /** Forgets the measurement: no signal, correlation 0. */
    void reset() noexcept;

    /** Jumps to where silence of any length leaves the measurement. Only once the signal has
        gone: it changes nothing the lamp shows. */
    void settle() noexcept;

    /** Updates the measurement with output samples just written, one frame at a time. */
    void process (const float* left, const float* right, int numSamples) noexcept;

    bool isSignalPresent() const noexcept { return signalPresent.load (std::memory_order_relaxed); }
    float getCorrelation() const noexcept { return correlation.load (std::memory_order_relaxed); }

private:
    std::atomic<bool> signalPresent { false };
    std::atomic<float> correlation { 0.0f };

    float avgLR = 0.0f, avgLL = 0.0f, avgRR = 0.0f;
    float smoothedCorrelation = 0.0f; // the audio thread's own copy of what it publishes
    std::int32_t silentSamples = 0;
    std::int32_t holdSamples = 0;
    float fastCoefficient = 0.0f, slowCoefficient = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorrelationMeter)
};
