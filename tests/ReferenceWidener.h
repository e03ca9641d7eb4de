/*
 * Delays the left and right inputs by different times, scales them with a wet gain, sets their
 * width through a mid/side split, mixes in the dry input and normalises the sum, then feeds the
 * output to a running correlation and level meter. Three ramps carry the gains from one setting to
 * the next. One of the two setting methods has to run before the first sample, because wet and dry
 * start at zero and the normaliser would divide by zero. Regrouping a formula can change its last
 * bit, so the order of operations must stay.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

/** The widener written out a second time, straight from its formulas and without the
    framework's delay line or smoothing classes, to check the product's arithmetic to the bit.
    Everything is single precision in the order the formulas give.
*/
class ReferenceWidener
{
public:
    explicit ReferenceWidener (double sampleRate)
        : left ((float) (sampleRate * 0.012)), right ((float) (sampleRate * 0.023))
    {
        wet.steps = dry.steps = (int) std::floor (0.02 * sampleRate);
        side.steps = (int) std::floor (0.05 * sampleRate);

        const auto s = (float) sampleRate;
        fast = std::exp (-1.0f / (s * 0.05f));
        slow = std::exp (-1.0f / (s * 0.3f));
        holdSamples = (std::int64_t) (sampleRate * 0.3);
    }

    /** As prepareToPlay: the gains jump to these settings. */
    void jumpTo (float intensity, float apertura, bool bypass)
    {
        // Delay histories and meter averages are left alone, so a full restart takes a new object.
        const auto t = targets (intensity, apertura, bypass);
        wet.jump (t.wet);
        dry.jump (t.dry);
        side.jump (t.side);
    }

    /** As the start of each block. */
    void setTargets (float intensity, float apertura, bool bypass)
    {
        const auto t = targets (intensity, apertura, bypass);
        wet.setTarget (t.wet);
        dry.setTarget (t.dry);
        side.setTarget (t.side);
    }

    void process (float& l, float& r)
    {
        const auto xl = l, xr = r;
        const auto dl = left.process (xl);
        const auto dr = right.process (xr);

        const auto w = wet.next();
        const auto wl = w * dl;
        const auto wr = w * dr;
        const auto k = side.next();
        const auto mid = (wr + wl) * 0.5f;
        const auto sideSignal = ((wl - wr) * 0.5f) * k;
        const auto g = dry.next();
        // Keeps the power constant for uncorrelated dry and wet signals at full side gain. At
        // intensity 10, g is about 0.355 and w 0.891, which gives 1.042; in settled bypass they
        // are 1 and 0, and the factor is exactly 1.
        const auto norm = 1.0f / std::sqrt (g * g + w * w);

        l = (g * xl + (sideSignal + mid)) * norm;
        r = (g * xr + (mid - sideSignal)) * norm;
        meter (l, r);
    }

    float correlation = 0.0f;
    bool signalPresent = false;
    float power = 0.0f; // the mean power the last sample left behind

private:
    struct Targets
    {
        float wet, dry, side;
    };

    static float decibelsToGain (float db) { return db > -100.0f ? std::pow (10.0f, db * 0.05f) : 0.0f; }

    static Targets targets (float intensity, float apertura, bool bypass)
    {
        // Apertura 1 to 10 maps to a side gain of 0.05 to 1. Below, intensity 1 to 10 maps to -30
        // to -1 dB wet and 0 to -9 dB dry.
        const auto sideTarget = ((apertura - 1.0f) * 95.0f / 9.0f + 5.0f) / 100.0f;
        if (bypass)
            return { 0.0f, 1.0f, sideTarget };
        return { decibelsToGain ((intensity - 1.0f) * 29.0f / 9.0f - 30.0f),
                 decibelsToGain (-((intensity - 1.0f) * 9.0f / 9.0f)),
                 sideTarget };
    }

    // A fractional delay read by third-order Lagrange interpolation over the four samples
    // around it, with the fraction kept in [1, 2) so the taps straddle the delay.
    struct Delay
    {
        explicit Delay (float delay)
        {
            whole = (int) std::floor (delay);
            fraction = delay - (float) whole;
            // A delay of 529.2 becomes whole 528 and fraction 1.2. Below one sample nothing can be
            // borrowed, as the first tap would need a sample yet to come, so the fraction stays in
            // [0, 1).
            if (whole >= 1)
            {
                fraction = fraction + 1.0f;
                --whole;
            }
        }

        float process (float x)
        {
            history.push_back (x);
            const auto now = (std::int64_t) history.size() - 1;
            auto tap = [&] (int back)
            {
                // Reads from before the first sample give silence, as a cleared delay line would.
                const auto index = now - whole - back;
                return index >= 0 ? history[(size_t) index] : 0.0f;
            };

            const auto d1 = fraction - 1.0f;
            const auto d2 = fraction - 2.0f;
            const auto d3 = fraction - 3.0f;
            const auto c1 = -d1 * d2 * d3 / 6.0f;
            const auto c2 = d2 * d3 * 0.5f;
            const auto c3 = -d1 * d3 * 0.5f;
            const auto c4 = d1 * d2 / 6.0f;
            return tap (0) * c1 + fraction * (tap (1) * c2 + tap (2) * c3 + tap (3) * c4);
        }

        int whole = 0;
        float fraction = 0.0f;
        std::vector<float> history;
    };

    // A linear ramp over a fixed number of steps that ignores a target within rounding of the last.
    struct Ramp
    {
        void jump (float value)
        {
            current = target = value;
            countdown = 0;
        }

        void setTarget (float value)
        {
            // Compared with the target, not the current value, so repeating a setting at the next
            // block leaves a running ramp undisturbed.
            const auto difference = std::abs (value - target);
            if (difference <= std::numeric_limits<float>::min()
                || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (value), std::abs (target)))
                return;

            target = value;
            countdown = steps;
            step = (target - current) / (float) countdown;
        }

        float next()
        {
            if (countdown <= 0)
                return target;
            // The last step lands on the target itself, so rounding in the summed steps does not
            // remain.
            if (--countdown > 0)
                current += step;
            else
                current = target;
            return current;
        }

        float current = 0.0f, target = 0.0f, step = 0.0f;
        int countdown = 0, steps = 0;
    };

    void meter (float yl, float yr)
    {
        avgLR = (1.0f - fast) * (yr * yl) + fast * avgLR;
        avgLL = (1.0f - fast) * (yl * yl) + fast * avgLL;
        avgRR = (1.0f - fast) * (yr * yr) + fast * avgRR;
        power = (avgRR + avgLL) * 0.5f;

        if (! std::isfinite (power)) // a non-finite output starts the measurement afresh
        {
            // The averages are recursive and would carry a NaN forward for good; power keeps its
            // non-finite value for this sample.
            avgLR = avgLL = avgRR = 0.0f;
            correlation = 0.0f;
            signalPresent = false;
            silentSamples = 0;
            return;
        }

        // The small term keeps silence from dividing zero by zero; r is then 0.
        const auto r = avgLR / (std::sqrt (avgRR * avgLL) + 1e-9f);
        const auto instant = r < -1.0f ? -1.0f : std::min (1.0f, r);
        correlation = slow * correlation + (1.0f - slow) * instant;

        // Signal counts as present above a mean power of 1e-6 (-60 dB); at 48 kHz it is dropped
        // after more than 14400 quiet samples in a row.
        if (power > 0.001f * 0.001f)
        {
            signalPresent = true;
            silentSamples = 0;
        }
        else if (++silentSamples > holdSamples)
        {
            signalPresent = false;
        }
    }

    Delay left, right;
    Ramp wet, dry, side;
    float fast = 0.0f, slow = 0.0f;
    float avgLR = 0.0f, avgLL = 0.0f, avgRR = 0.0f;
    std::int64_t silentSamples = 0, holdSamples = 0;
};
