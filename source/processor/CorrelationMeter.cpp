#include "CorrelationMeter.h"

#include <cmath>

namespace
{
constexpr float averagingSeconds = 0.05f;
constexpr float smoothingSeconds = 0.3f;
constexpr double holdSeconds = 0.3;
constexpr float correlationGuard = 1e-9f;
constexpr float signalThreshold = 0.001f * 0.001f; // mean power of an RMS level of -60 dBFS
} // namespace

void CorrelationMeter::prepare (double sampleRate) noexcept
{
    const auto rate = (float) sampleRate;
    fastCoefficient = std::exp (-1.0f / (rate * averagingSeconds));
    slowCoefficient = std::exp (-1.0f / (rate * smoothingSeconds));
    holdSamples = (std::int32_t) (sampleRate * holdSeconds);
    reset();
}

void CorrelationMeter::reset() noexcept
{
    avgLR = avgLL = avgRR = 0.0f;
    smoothedCorrelation = 0.0f;
    silentSamples = 0;
    correlation = 0.0f;
    signalPresent = false;
}

void CorrelationMeter::settle() noexcept
{
    jassert (! isSignalPresent());
    // The averages decay to zero (subnormals flushed), the silence count stops past the hold.
    avgLR = avgLL = avgRR = 0.0f;
    smoothedCorrelation = 0.0f;
    silentSamples = holdSamples + 1;
    correlation = 0.0f;
}

void CorrelationMeter::process (const float* left, const float* right, int numSamples) noexcept
{
    // Locals, so that the averages stay in registers while the loop stores the published values.
    const auto a = fastCoefficient, oneMinusA = 1.0f - a;
    const auto b = slowCoefficient, oneMinusB = 1.0f - b;
    const auto hold = holdSamples;
    auto lr = avgLR, ll = avgLL, rr = avgRR;
    auto smoothed = smoothedCorrelation;
    auto silent = silentSamples;
    auto present = signalPresent.load (std::memory_order_relaxed);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto yl = left[i];
        const auto yr = right[i];

        lr = oneMinusA * (yr * yl) + a * lr;
        ll = oneMinusA * (yl * yl) + a * ll;
        rr = oneMinusA * (yr * yr) + a * rr;

        const auto power = (rr + ll) * 0.5f;

        // A non-finite output sample would poison the averages for good and leave the lamp
        // showing garbage; start the measurement afresh instead. Both powers are non-negative,
        // so their sum is finite exactly when every average is (|L*R| never exceeds both squares).
        if (! std::isfinite (power))
        {
            lr = ll = rr = 0.0f;
            smoothed = 0.0f;
            silent = 0;
            present = false;
            correlation.store (0.0f, std::memory_order_relaxed);
            signalPresent.store (false, std::memory_order_relaxed);
            continue;
        }

        const auto r = lr / (std::sqrt (rr * ll) + correlationGuard);
        const auto instantCorrelation = juce::jlimit (-1.0f, 1.0f, r); // r is never NaN here
        smoothed = b * smoothed + oneMinusB * instantCorrelation;
        correlation.store (smoothed, std::memory_order_relaxed);

        if (power > signalThreshold)
        {
            silent = 0;
            if (! present)
            {
                present = true;
                signalPresent.store (true, std::memory_order_relaxed);
            }
        }
        else if (silent <= hold) // stop counting once past the hold: long silence cannot wrap
        {
            if (++silent > hold && present)
            {
                present = false;
                signalPresent.store (false, std::memory_order_relaxed);
            }
        }
    }

    avgLR = lr;
    avgLL = ll;
    avgRR = rr;
    smoothedCorrelation = smoothed;
    silentSamples = silent;
}
