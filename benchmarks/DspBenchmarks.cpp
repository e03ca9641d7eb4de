// processBlock cost per stereo frame, steady and while every gain ramps.
//
// Timings:      marlune_benchmarks [--benchmark_filter=...]
// Instructions: valgrind --tool=callgrind --toggle-collect='MarluneAudioProcessor::processBlock*'
//                   marlune_benchmarks --profile [steady|ramp] [blockSize]
//               then divide the collected Ir by the frame count the run prints
//               (scripts/measure/dsp-instructions.sh does both).
#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "processor/CorrelationMeter.h"
#include "processor/MarluneAudioProcessor.h"
#include "processor/ParameterIDs.h"

#include <cstring>
#include <iostream>

namespace
{
constexpr double sampleRates[] = { 44100.0, 48000.0, 96000.0 };

enum class Automation
{
    steady,
    ramp
};

// One prepared processor fed with noise. In the ramping case every block moves all
// three parameters to the far end of their range, so each block restarts every ramp.
class Rig
{
public:
    Rig (double sampleRate, int blockSize, Automation automationToUse)
        : automation (automationToUse), source (2, blockSize), buffer (2, blockSize)
    {
        juce::Random random (1234);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                source.setSample (ch, i, random.nextFloat() - 0.5f);

        intensity = processor.parameters.getRawParameterValue (ParameterIDs::intensity.getParamID());
        apertura = processor.parameters.getRawParameterValue (ParameterIDs::apertura.getParamID());
        intensity->store (5.5f);
        apertura->store (5.5f);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    void processOneBlock()
    {
        if (automation == Automation::ramp)
        {
            const auto value = (++blockCount & 1) != 0 ? 10.0f : 1.0f;
            intensity->store (value, std::memory_order_relaxed);
            apertura->store (11.0f - value, std::memory_order_relaxed);
        }

        // Fresh input each block: processing the same samples over and over would grow them.
        for (int ch = 0; ch < 2; ++ch)
            std::memcpy (buffer.getWritePointer (ch), source.getReadPointer (ch), sizeof (float) * (size_t) buffer.getNumSamples());

        processor.processBlock (buffer, midi);
    }

    const juce::AudioBuffer<float>& output() const { return buffer; }

private:
    MarluneAudioProcessor processor;
    Automation automation;
    juce::AudioBuffer<float> source, buffer;
    juce::MidiBuffer midi;
    std::atomic<float>* intensity = nullptr;
    std::atomic<float>* apertura = nullptr;
    unsigned blockCount = 0;
};

void processBlock (benchmark::State& state, Automation automation)
{
    const auto sampleRate = sampleRates[state.range (0)];
    const auto blockSize = (int) state.range (1);
    Rig rig (sampleRate, blockSize, automation);

    for (auto _ : state)
    {
        rig.processOneBlock();
        benchmark::DoNotOptimize (rig.output().getReadPointer (0));
        benchmark::ClobberMemory();
    }

    const auto frames = (double) state.iterations() * blockSize;
    state.counters["per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel (juce::String (sampleRate / 1000.0, 1).toStdString() + " kHz");
}

void blockArguments (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "rate", "block" });
    for (int rate = 0; rate < 3; ++rate)
        for (const auto block : { 32, 128, 512, 4096 })
            b->Args ({ rate, block });
}

void BM_ProcessSteady (benchmark::State& state) { processBlock (state, Automation::steady); }
void BM_ProcessRamping (benchmark::State& state) { processBlock (state, Automation::ramp); }

BENCHMARK (BM_ProcessSteady)->Apply (blockArguments);
BENCHMARK (BM_ProcessRamping)->Apply (blockArguments);

// The meter update alone, over output that carries signal.
void BM_MeterUpdate (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    juce::AudioBuffer<float> output (2, blockSize);
    juce::Random random (5);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            output.setSample (ch, i, random.nextFloat() - 0.5f);

    CorrelationMeter meter;
    meter.prepare (44100.0);

    for (auto _ : state)
    {
        meter.process (output.getReadPointer (0), output.getReadPointer (1), blockSize);
        benchmark::DoNotOptimize (meter.getCorrelation());
    }

    const auto frames = (double) state.iterations() * blockSize;
    state.counters["per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK (BM_MeterUpdate)->ArgName ("block")->Arg (32)->Arg (512)->Arg (4096);

// A fixed amount of work for callgrind, whose instruction counts repeat where timings do not.
int profile (Automation automation, int blockSize)
{
    constexpr double sampleRate = 44100.0;
    const auto blocks = (int) (10.0 * sampleRate) / blockSize;
    Rig rig (sampleRate, blockSize, automation);

    for (int i = 0; i < blocks; ++i)
        rig.processOneBlock();

    std::cout << "frames " << (long long) blocks * blockSize << std::endl;
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // The parameter tree expects the framework's message machinery, as in a host.
    juce::ScopedJuceInitialiser_GUI juce;

    if (argc >= 2 && std::strcmp (argv[1], "--profile") == 0)
    {
        const auto automation = argc >= 3 && std::strcmp (argv[2], "ramp") == 0 ? Automation::ramp : Automation::steady;
        const auto blockSize = argc >= 4 ? juce::jlimit (1, 1 << 16, std::atoi (argv[3])) : 512;
        return profile (automation, blockSize);
    }

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
