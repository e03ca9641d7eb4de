// The widening path: its figures, its exact arithmetic and its edge cases.
#include <gtest/gtest.h>

#include "ProcessingHelpers.h"
#include "ReferenceWidener.h"

using namespace ProcessingHelpers;

namespace
{
// What the processor should show at one sample rate. The tests loop over these rows, so a new rate
// needs its numbers worked out by hand, independently of the processor.
struct RateFigures
{
    double sampleRate;
    // Delay line length in samples: 1 ms and 23 ms, rounded up separately and added. At 44100 Hz
    // that is 45 + 1015 = 1060.
    int capacity;
    // 12 ms and 23 ms in samples. They stay fractional at 44100 Hz (529.2 and 1014.3), so that row
    // exercises the interpolation, while the other two rows land on whole samples.
    double leftDelay, rightDelay;
    // Ramp lengths in samples, 20 ms for the gains and 50 ms for the side share: 882 and 2205 at
    // 44100 Hz.
    int gainRampSteps, sideRampSteps;
};

const RateFigures rateFigures[] = {
    { 44100.0, 1060, 529.2, 1014.3, 882, 2205 },
    { 48000.0, 1152, 576.0, 1104.0, 960, 2400 },
    { 96000.0, 2304, 1152.0, 2208.0, 1920, 4800 },
};

/** A prepared processor at the given settings. */
std::unique_ptr<MarluneAudioProcessor> makeProcessor (double sampleRate, float intensity, float apertura, bool bypass = false, int blockSize = 512)
{
    auto processor = std::make_unique<MarluneAudioProcessor>();
    // The settings go in before prepareToPlay, so the processor starts at these values with no
    // ramp. The gain tests read sample 0 at its final level and depend on this order.
    setParameters (*processor, intensity, apertura, bypass);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

juce::AudioBuffer<float> impulse (int numSamples, bool left, bool right)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    // AudioBuffer does not zero its memory on construction, so without this the samples after the
    // impulse would be arbitrary.
    buffer.clear();
    buffer.setSample (0, 0, left ? 1.0f : 0.0f);
    buffer.setSample (1, 0, right ? 1.0f : 0.0f);
    return buffer;
}

/** Response of the delayed path of one channel to an impulse, at full width (side share 1). */
std::vector<float> delayedResponse (double sampleRate, int channel)
{
    auto processor = makeProcessor (sampleRate, 10.0f, 10.0f);
    // The 16 extra samples leave room beyond the longer delay and its interpolation taps. One
    // channel alone is fed, so nothing from the other can leak into the response.
    auto buffer = impulse (MarluneAudioProcessor::getDelayCapacity (sampleRate) + 16, channel == 0, channel == 1);
    processRange (*processor, buffer, 0, buffer.getNumSamples());

    std::vector<float> response (buffer.getReadPointer (channel), buffer.getReadPointer (channel) + buffer.getNumSamples());
    response[0] = 0.0f; // the direct path
    return response;
}

/** How many samples the output keeps moving after a parameter change with steady (DC) input. */
int rampLength (double sampleRate, const juce::ParameterID& id, float newValue)
{
    auto processor = makeProcessor (sampleRate, 3.0f, 2.0f);
    // Long enough for both delay lines to fill with the constant input. From then on the output
    // stands still, and any movement comes from the ramp alone.
    const auto settle = MarluneAudioProcessor::getDelayCapacity (sampleRate) + 8;
    // 100 ms, twice the longest ramp, so the end of the ramp falls well inside the measured
    // stretch.
    const auto length = (int) (0.1 * sampleRate);

    juce::AudioBuffer<float> dc (2, settle + length);
    dc.clear();
    // The channels get different levels so that both mid (0.25) and side (-0.2 from 0.7 gives
    // 0.45) are non-zero. With equal channels a change of the side share would leave the output
    // unmoved.
    juce::FloatVectorOperations::fill (dc.getWritePointer (0), 0.7f, dc.getNumSamples());
    juce::FloatVectorOperations::fill (dc.getWritePointer (1), -0.2f, dc.getNumSamples());

    processRange (*processor, dc, 0, settle);
    setParameter (*processor, id, newValue);
    processRange (*processor, dc, settle, length);

    // Stays -1 if nothing moves, which makes the result 0.
    int lastChange = -1;
    for (int i = 1; i < length; ++i)
        for (int ch = 0; ch < 2; ++ch)
            if (! sameBits (dc.getSample (ch, settle + i), dc.getSample (ch, settle + i - 1)))
                lastChange = i;
    // The first ramp step already applies to sample 0 of the stretch, so an 882-step ramp last
    // changes the output at index 881, and index + 1 is the number of steps.
    return lastChange + 1;
}
} // namespace

TEST (SignalPath, DelayCapacityFollowsTheSampleRate)
{
    for (const auto& f : rateFigures)
        EXPECT_EQ (MarluneAudioProcessor::getDelayCapacity (f.sampleRate), f.capacity) << f.sampleRate;

    EXPECT_EQ (MarluneAudioProcessor::getDelayCapacity (8000.0), 192); // 8 + 184
    EXPECT_EQ (MarluneAudioProcessor::getDelayCapacity (22050.0), 23 + 508);
    // 1 + 23 would give 24 here, so the lower limit decides.
    EXPECT_EQ (MarluneAudioProcessor::getDelayCapacity (1000.0), 64); // never below 64
}

// Finds the delay as the centre of gravity of the impulse response, which also works when the
// delay lies between two samples.
TEST (SignalPath, DelaysSitAt12And23Milliseconds)
{
    for (const auto& f : rateFigures)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto delay = channel == 0 ? f.leftDelay : f.rightDelay;
            const auto response = delayedResponse (f.sampleRate, channel);

            // Four taps around the delay carry the whole response, centred on it
            // (the interpolation reproduces straight lines exactly).
            const auto first = (int) std::floor (delay) - 1;
            double sum = 0.0, moment = 0.0;
            for (int i = 0; i < (int) response.size(); ++i)
            {
                // Exact zero is required outside the taps: a tiny residue far from the delay would
                // otherwise pull the centre of gravity unnoticed.
                if (i < first || i > first + 3)
                    ASSERT_EQ (response[(size_t) i], 0.0f) << f.sampleRate << " Hz, channel " << channel << ", sample " << i;
                sum += response[(size_t) i];
                moment += i * (double) response[(size_t) i];
            }
            // The sum divides the wet gain out of the moment, so the check holds whatever the
            // level of the delayed path.
            EXPECT_NEAR (moment / sum, delay, 1e-3) << f.sampleRate << " Hz, channel " << channel;

            // Whole-sample delays come out as a single clean tap.
            if (delay == std::floor (delay))
                EXPECT_NEAR (response[(size_t) delay], sum, 1e-7) << f.sampleRate;
        }
    }
}

TEST (SignalPath, RampsLast20And50Milliseconds)
{
    for (const auto& f : rateFigures)
    {
        // The new values must differ from the 3.0 and 2.0 that rampLength starts with, and bypass
        // from off, or there would be no ramp to measure.
        EXPECT_EQ (rampLength (f.sampleRate, ParameterIDs::intensity, 8.0f), f.gainRampSteps) << f.sampleRate;
        EXPECT_EQ (rampLength (f.sampleRate, ParameterIDs::bypass, 1.0f), f.gainRampSteps) << f.sampleRate;
        EXPECT_EQ (rampLength (f.sampleRate, ParameterIDs::apertura, 9.0f), f.sideRampSteps) << f.sampleRate;
    }
}

// Reads both gains straight from one impulse: the direct path at sample 0 and the delayed path at
// sample 576. At 48000 Hz 12 ms is a whole number of samples, so the echo is a single tap carrying
// the full wet gain.
TEST (SignalPath, GainsFollowTheIntensityTable)
{
    struct Row
    {
        // The norm is 1 / sqrt (wet² + dry²). At intensity 10 that is 1 / sqrt (0.7943 + 0.1259) =
        // 1.0425. Wet and dry move linearly in dB over the range, so 5.5 sits halfway.
        float intensity, wet, dry, norm;
    };
    const Row rows[] = {
        { 1.0f, 0.031623f, 1.0f, 0.9995f }, // -30 dB and 0 dB
        { 5.5f, 0.16788f, 0.59566f, 1.6157f }, // -15.5 dB and -4.5 dB
        { 10.0f, 0.89125f, 0.35481f, 1.0425f }, // -1 dB and -9 dB
    };

    for (const auto& row : rows)
    {
        auto processor = makeProcessor (48000.0, row.intensity, 10.0f);
        auto buffer = impulse (1200, true, false);
        processRange (*processor, buffer, 0, buffer.getNumSamples());

        EXPECT_NEAR (buffer.getSample (0, 0), row.dry * row.norm, 2e-4f) << row.intensity;
        EXPECT_NEAR (buffer.getSample (0, 576), row.wet * row.norm, 2e-4f) << row.intensity;
        // Holds the purpose of the norm apart from the table: the squares of the two output gains
        // add up to 1 at any intensity.
        EXPECT_NEAR (1.0f / std::hypot (buffer.getSample (0, 0), buffer.getSample (0, 576)), 1.0f, 1e-5f) << row.intensity;
        EXPECT_EQ (buffer.getSample (1, 576), 0.0f) << "the other channel stays dry at full width";
    }
}

TEST (SignalPath, AperturaSetsTheSideShare)
{
    // The share runs linearly from 0.05 to 1 over the range 1 to 10, so 5.5 gives 0.05 + 0.95 / 2
    // = 0.525.
    const std::pair<float, float> rows[] = { { 1.0f, 0.05f }, { 5.5f, 0.525f }, { 10.0f, 1.0f } };

    for (const auto& [apertura, share] : rows)
    {
        auto processor = makeProcessor (48000.0, 10.0f, apertura);
        auto buffer = impulse (1200, true, false);
        processRange (*processor, buffer, 0, buffer.getNumSamples());

        // The delayed left impulse splits into mid (both outputs) and side (opposite signs).
        const auto l = buffer.getSample (0, 576), r = buffer.getSample (1, 576);
        // With share s, left gets (1 + s) / 2 of the echo and right (1 - s) / 2. At 0.05 these are
        // 0.525 and 0.475, and the quotient is 0.05 again; the wet gain cancels out.
        EXPECT_NEAR ((l - r) / (l + r), share, 1e-5f) << apertura;
    }
}

TEST (SignalPath, ImpulseComesBackAt12And23Milliseconds)
{
    auto processor = makeProcessor (48000.0, 10.0f, 10.0f);
    auto buffer = impulse (2400, true, true);
    processRange (*processor, buffer, 0, buffer.getNumSamples());

    // Both inputs fire together, yet at full width each output holds its direct sample and its own
    // echo, with exact zeros elsewhere. At share below 1 the echoes would cross over.
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        EXPECT_EQ (buffer.getSample (0, i) != 0.0f, i == 0 || i == 576) << "left, sample " << i;
        EXPECT_EQ (buffer.getSample (1, i) != 0.0f, i == 0 || i == 1104) << "right, sample " << i;
    }
    // Both channels use the same wet gain, to the bit.
    EXPECT_EQ (buffer.getSample (0, 576), buffer.getSample (1, 1104));
}

TEST (SignalPath, BypassPassesTheInputExactlyOnceTheRampEnds)
{
    for (const auto& f : rateFigures)
    {
        auto processor = makeProcessor (f.sampleRate, 7.0f, 6.0f);
        // Half a second fills both delay lines, so the wet path is really sounding when bypass is
        // switched on.
        const auto warmUp = (int) f.sampleRate / 2;
        // Twice the ramp, so the second half shows that the output stays identical once the ramp
        // is over.
        const auto watched = 2 * f.gainRampSteps;

        auto signal = makeNoise (2, warmUp + watched, 7);
        processRange (*processor, signal, 0, warmUp);

        setParameter (*processor, ParameterIDs::bypass, 1.0f);
        // The signal was processed in place, so the untouched input is made again from the same
        // seed and length.
        const auto input = makeNoise (2, warmUp + watched, 7);
        processRange (*processor, signal, warmUp, watched);

        for (int i = 0; i < watched; ++i)
        {
            const auto exact = sameBits (signal.getSample (0, warmUp + i), input.getSample (0, warmUp + i))
                               && sameBits (signal.getSample (1, warmUp + i), input.getSample (1, warmUp + i));
            // Checks both directions: samples before the last step must differ from the input,
            // samples from it on must match. With 882 steps, index 880 still differs and 881 is
            // the first exact one.
            ASSERT_EQ (exact, i >= f.gainRampSteps - 1) << f.sampleRate << " Hz, sample " << i << " after switching";
        }
    }
}

TEST (SignalPath, DelayLinesKeepRunningWhileBypassed)
{
    const auto rate = 44100.0;
    auto processor = makeProcessor (rate, 10.0f, 10.0f);

    // Loud audio before and during bypass, then silence still bypassed for longer than both delays.
    auto loud = makeNoise (2, 44100, 3);
    processRange (*processor, loud, 0, 22050);
    setParameter (*processor, ParameterIDs::bypass, 1.0f);
    processRange (*processor, loud, 22050, 22050);

    juce::AudioBuffer<float> quiet (2, 4410);
    quiet.clear();
    // 2205 samples outlast the right delay of about 1014, so silence has replaced the noise in
    // both lines if they kept running.
    processRange (*processor, quiet, 0, 2205);

    // Switching back fades in what the lines hold now (silence), not the audio from before.
    setParameter (*processor, ParameterIDs::bypass, 0.0f);
    processRange (*processor, quiet, 2205, 2205);
    // Covers both halves: the bypassed silence and the fade back in. Lines that had stood still
    // during bypass would release old noise in the second half.
    EXPECT_EQ (quiet.getMagnitude (0, quiet.getNumSamples()), 0.0f);

    // The delayed path then ramps back in over 20 ms: an echo 12 ms after switching is
    // clearly weaker than the same echo at full wet gain.
    auto echoAfter = [rate] (bool bypassedBefore)
    {
        auto p = makeProcessor (rate, 10.0f, 10.0f, bypassedBefore);
        juce::AudioBuffer<float> click (2, 2048);
        click.clear();
        processRange (*p, click, 0, 1024);
        setParameter (*p, ParameterIDs::bypass, 0.0f);
        click.setSample (0, 1024, 1.0f);
        processRange (*p, click, 1024, 1024);
        // The left delay of 529.2 spreads over offsets 528 to 531, so these five samples hold the
        // whole echo.
        return click.getMagnitude (0, 1024 + 527, 5);
    };
    const auto full = echoAfter (false);
    const auto fading = echoAfter (true);
    EXPECT_GT (full, 0.5f);
    // When the echo arrives, about 530 of the 882 ramp steps are done. The lower bound rules out a
    // path still nearly silent, the upper one a path that jumped to full gain.
    EXPECT_GT (fading, 0.3f * full);
    EXPECT_LT (fading, 0.8f * full);
}

TEST (SignalPath, ZeroSampleBlockOnlyUpdatesTheTargets)
{
    auto input = makeNoise (2, 4096, 11);

    // Both start the same ramp at the same sample: the empty block just starts it earlier.
    auto withEmptyBlock = makeProcessor (44100.0, 1.0f, 1.0f);
    auto direct = makeProcessor (44100.0, 1.0f, 1.0f);
    // Processing happens in place, so each processor gets its own copy of the same noise.
    auto a = input, b = input;
    processRange (*withEmptyBlock, a, 0, 1000);
    processRange (*direct, b, 0, 1000);

    const auto correlation = withEmptyBlock->getCorrelation();
    const auto present = withEmptyBlock->isSignalPresent();
    setParameters (*withEmptyBlock, 9.0f, 8.0f, false);
    setParameters (*direct, 9.0f, 8.0f, false);
    processRange (*withEmptyBlock, a, 1000, 0);
    // A block without samples has nothing to measure, so the meter values must stay exactly as
    // they were.
    EXPECT_TRUE (sameBits (withEmptyBlock->getCorrelation(), correlation));
    EXPECT_EQ (withEmptyBlock->isSignalPresent(), present);

    // Moving the parameters back before the next block must not undo the started ramp.
    setParameters (*withEmptyBlock, 1.0f, 1.0f, false);
    setParameters (*withEmptyBlock, 9.0f, 8.0f, false);
    processRange (*withEmptyBlock, a, 1000, 3096);
    processRange (*direct, b, 1000, 3096);
    // The settings are equal again before the samples arrive, so both outputs must agree to the
    // bit over the ramp and after it.
    EXPECT_EQ (firstDifference (a, b), -1);
}

TEST (SignalPath, MonoBlocksPassUntouched)
{
    auto processor = makeProcessor (44100.0, 8.0f, 7.0f);
    auto stereoSignal = makeNoise (2, 8192, 5);
    processRange (*processor, stereoSignal, 0, 8192);
    // Makes sure there is a meter state to preserve. Otherwise the checks after the mono block
    // could pass on starting values.
    ASSERT_TRUE (processor->isSignalPresent());

    const auto correlation = processor->getCorrelation();
    const auto monoInput = makeNoise (1, 2048, 6);
    auto mono = monoInput;
    processRange (*processor, mono, 0, 2048);

    EXPECT_EQ (firstDifference (mono, monoInput), -1);
    EXPECT_FALSE (processor->isStereo());
    EXPECT_TRUE (processor->isSignalPresent());
    EXPECT_TRUE (sameBits (processor->getCorrelation(), correlation));

    // The delay lines were left alone: stereo audio carries on as if the mono block never came.
    auto reference = makeProcessor (44100.0, 8.0f, 7.0f);
    // The same seed gives the reference the same history, minus the mono block.
    auto again = makeNoise (2, 8192, 5);
    processRange (*reference, again, 0, 8192);
    auto next = makeNoise (2, 1024, 8), nextReference = next;
    processRange (*processor, next, 0, 1024);
    processRange (*reference, nextReference, 0, 1024);
    EXPECT_TRUE (processor->isStereo());
    EXPECT_EQ (firstDifference (next, nextReference), -1);
}

TEST (SignalPath, MatchesTheFormulasToTheBit)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        // Seeded from the rate, so a failure comes back with the same blocks and jumps on the next
        // run.
        juce::Random random ((juce::int64) rate);
        auto processor = makeProcessor (rate, 4.0f, 3.0f, false, 4096);
        ReferenceWidener reference (rate);
        // Mirrors prepareToPlay, which starts at the set values without a ramp.
        reference.jumpTo (4.0f, 3.0f, false);

        auto signal = makeNoise (2, (int) (4 * rate), 99);
        auto expected = signal;

        for (int start = 0; start < signal.getNumSamples();)
        {
            // Jumps of every kind at block boundaries, often in the middle of running ramps.
            if (random.nextInt (3) == 0)
                setParameter (*processor, ParameterIDs::intensity, 1.0f + 9.0f * random.nextFloat());
            if (random.nextInt (3) == 0)
                setParameter (*processor, ParameterIDs::apertura, 1.0f + 9.0f * random.nextFloat());
            if (random.nextInt (6) == 0)
                setParameter (*processor, ParameterIDs::bypass, random.nextBool() ? 1.0f : 0.0f);

            // Read back from the processor rather than kept from the draw, so the reference works
            // with the value as stored, including any rounding on the way through the parameter.
            const auto intensity = parameterValue (*processor, ParameterIDs::intensity);
            const auto apertura = parameterValue (*processor, ParameterIDs::apertura);
            const auto bypass = parameterValue (*processor, ParameterIDs::bypass) > 0.5f;

            // Lengths from 1 to 4096, the prepared maximum, with the last block cut to what is
            // left of the signal.
            const auto length = juce::jmin (1 + random.nextInt (4096), signal.getNumSamples() - start);
            processRange (*processor, signal, start, length);

            // Targets change once per block, before its first sample, because that is when the
            // processor takes up new parameter values. The reference then runs sample by sample,
            // with no notion of blocks.
            reference.setTargets (intensity, apertura, bypass);
            for (int i = start; i < start + length; ++i)
                reference.process (*expected.getWritePointer (0, i), *expected.getWritePointer (1, i));

            start += length;
            // The meters are compared at block ends, the points where both have seen the same
            // samples.
            ASSERT_TRUE (sameBits (processor->getCorrelation(), reference.correlation)) << "block ending at " << start;
            ASSERT_EQ (processor->isSignalPresent(), reference.signalPresent) << "block ending at " << start;
        }

        EXPECT_EQ (firstDifference (signal, expected), -1);
    }
}

TEST (SignalPath, BlockSizesDoNotChangeTheOutput)
{
    const std::vector<int> partitions[] = { { 4096 }, { 1 }, { 512 }, { 7, 13, 1000, 1 }, { 3000, 64, 4096 } };
    const auto input = makeNoise (2, 3 * 44100, 21);

    juce::AudioBuffer<float> first;
    for (const auto& blocks : partitions)
    {
        auto processor = makeProcessor (44100.0, 2.0f, 9.0f, false, 4096);
        // Set after prepareToPlay, unlike in makeProcessor, so these become ramp targets. The side
        // ramp takes 2205 samples: inside one block of 4096, or across 2205 blocks of 1.
        setParameters (*processor, 9.0f, 2.0f, false); // ramps running across many blocks
        auto output = input;
        processInBlocks (*processor, output, blocks);

        // The first partition supplies the output that the others are compared with.
        if (first.getNumSamples() == 0)
            first = output;
        else
            EXPECT_EQ (firstDifference (output, first), -1) << "first block " << blocks[0];
    }
}

TEST (SignalPath, NonFiniteInputPassesThroughTheDelaysAndLeaves)
{
    auto processor = makeProcessor (48000.0, 6.0f, 6.0f);
    auto signal = makeNoise (2, 4800, 4);
    signal.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    processRange (*processor, signal, 0, signal.getNumSamples());

    // Direct at 100, and through the left line around 100 + 576 (its four taps).
    for (int i = 0; i < signal.getNumSamples(); ++i)
    {
        // All four taps go bad although a whole-sample delay gives weight to one: zero times NaN
        // is still NaN. After sample 678 the output must be finite again, which shows that nothing
        // feeds back.
        const auto expectBad = i == 100 || (i >= 100 + 575 && i <= 100 + 578);
        EXPECT_EQ (! std::isfinite (signal.getSample (0, i)), expectBad) << "left, sample " << i;
        // Right never gets the direct sample, but at apertura 6 the side share is about 0.58, so
        // part of the left echo crosses into it.
        EXPECT_EQ (! std::isfinite (signal.getSample (1, i)), expectBad && i != 100) << "right, sample " << i;
    }
}

TEST (SignalPath, ResetStartsAfreshAsPrepareDoes)
{
    // Hosts reset when the transport jumps: what was played before must not sound after it.
    for (const auto rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        auto played = makeProcessor (rate, 10.0f, 7.0f);
        auto noise = makeNoise (2, 4096, 17);
        processRange (*played, noise, 0, noise.getNumSamples());
        setParameter (*played, ParameterIDs::intensity, 4.0f); // a ramp under way
        auto more = makeNoise (2, 64, 18);
        // 64 samples are far fewer than the 20 ms ramp, so reset meets it midway and has to jump
        // to 4.0, the value the fresh processor is prepared with.
        processRange (*played, more, 0, more.getNumSamples());
        ASSERT_TRUE (played->isSignalPresent());

        played->reset();
        EXPECT_FALSE (played->isSignalPresent());
        EXPECT_EQ (played->getCorrelation(), 0.0f);

        // The same as a processor prepared at the setting it now has, to the bit.
        auto fresh = makeProcessor (rate, 4.0f, 7.0f);
        auto afterReset = makeNoise (2, 3000, 19);
        // A silent start exposes leftovers: old audio in the lines would sound from the first
        // sample. The noise after it compares gains and delays.
        afterReset.applyGain (0, 1024, 0.0f);
        auto afterPrepare = afterReset;
        processInBlocks (*played, afterReset, { 512 });
        processInBlocks (*fresh, afterPrepare, { 512 });
        EXPECT_EQ (firstDifference (afterReset, afterPrepare), -1);
        for (int ch = 0; ch < 2; ++ch)
        {
            SCOPED_TRACE (ch);
            // Maximum and minimum together prove the stretch is all zero; the maximum alone would
            // miss negative samples.
            EXPECT_EQ (juce::FloatVectorOperations::findMaximum (afterReset.getReadPointer (ch), 1024), 0.0f);
            EXPECT_EQ (juce::FloatVectorOperations::findMinimum (afterReset.getReadPointer (ch), 1024), 0.0f);
        }
        EXPECT_EQ (played->getCorrelation(), fresh->getCorrelation());
    }
}

TEST (SignalPath, RestsOnlyOnceSilenceHasSettledAndSleepingSoundsTheSame)
{
    const auto rate = 48000.0;
    const auto capacity = MarluneAudioProcessor::getDelayCapacity (rate);
    // The signal lamp holds for 0.3 s, 14400 samples at this rate.
    const auto hold = (int) (rate * 0.3);

    // Before any silence, and while the delay lines or the signal hold still run, no rest.
    auto processor = makeProcessor (rate, 8.0f, 6.0f);
    auto noise = makeNoise (2, 2048, 23);
    processRange (*processor, noise, 0, noise.getNumSamples());
    EXPECT_FALSE (processor->restIfSilent());

    juce::AudioBuffer<float> silence (2, 256);
    int silentFrames = 0;
    int restedAfter = -1;
    while (silentFrames < (int) (2 * rate) && restedAfter < 0)
    {
        // Cleared in each round because the block is processed in place and comes back holding
        // echoes while the lines drain.
        silence.clear();
        processRange (*processor, silence, 0, silence.getNumSamples());
        silentFrames += silence.getNumSamples();
        // Within one capacity (1152 samples) the lines may still hold noise, so rest would cut off
        // an echo. Blocks of 256 make 1280 the first count past it.
        if (silentFrames <= capacity)
        {
            EXPECT_FALSE (processor->restIfSilent()) << silentFrames;
            continue;
        }
        if (processor->restIfSilent())
            restedAfter = silentFrames;
        else
            EXPECT_TRUE (processor->isSignalPresent()) << "not at rest after " << silentFrames << " silent frames";
    }
    // Also fails when the loop gave up, since restedAfter is then still -1. The first block end
    // past the hold is 57 * 256 = 14592.
    ASSERT_GT (restedAfter, hold) << "rests within two seconds of silence, once the lamp's hold has passed";
    EXPECT_FALSE (processor->isSignalPresent());
    EXPECT_EQ (processor->getCorrelation(), 0.0f);

    // A processor that kept processing silence until its averages had decayed to nothing (30 s
    // more): from here it sounds, and meters, as the one that rested.
    auto awake = makeProcessor (rate, 8.0f, 6.0f);
    auto sameNoise = makeNoise (2, 2048, 23);
    processRange (*awake, sameNoise, 0, sameNoise.getNumSamples());
    // This processor is never asked to rest, so it reaches the same state by processing alone.
    juce::AudioBuffer<float> longSilence (2, restedAfter + (int) (30 * rate));
    longSilence.clear();
    processInBlocks (*awake, longSilence, { 256 });
    EXPECT_EQ (awake->getCorrelation(), 0.0f);

    auto wokenBy = makeNoise (2, 4096, 29);
    auto heardAwake = wokenBy;
    processInBlocks (*processor, wokenBy, { 256 });
    processInBlocks (*awake, heardAwake, { 256 });
    EXPECT_EQ (firstDifference (wokenBy, heardAwake), -1);
    EXPECT_EQ (processor->getCorrelation(), awake->getCorrelation());
    EXPECT_FALSE (processor->restIfSilent());

    // A ramp under way keeps it awake, even on silence.
    auto ramping = makeProcessor (rate, 8.0f, 6.0f);
    juce::AudioBuffer<float> quiet (2, capacity + 64);
    quiet.clear();
    processRange (*ramping, quiet, 0, quiet.getNumSamples());
    // Shows that it can rest at these settings, so the refusal below is due to the ramp. It never
    // heard a signal, so no hold delays it.
    ASSERT_TRUE (ramping->restIfSilent());
    setParameter (*ramping, ParameterIDs::apertura, 2.0f);
    quiet.clear();
    // 64 samples of a 2400-sample side ramp, so it is still under way at the next question.
    processRange (*ramping, quiet, 0, 64);
    EXPECT_FALSE (ramping->restIfSilent());
}
