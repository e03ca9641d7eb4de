// Feeds arbitrary bytes to setStateInformation, as a host restoring a damaged project would.
#include "processor/MarluneAudioProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
const char* const ids[] = { "intensity", "apertura", "bypass" };
const float before[] = { 3.33f, 8.5f, 1.0f };

[[noreturn]] void failure (const char* what, const char* id, float value)
{
    std::fprintf (stderr, "state fuzzer: %s (%s = %g)\n", what, id, (double) value);
    std::abort();
}

// Blocks with a bad header can never be taken; this is checked from the raw bytes,
// independently of the framework's reader.
bool headerCanBeValid (const uint8_t* data, size_t size)
{
    if (size <= 8)
        return false;

    uint32_t magic = 0;
    int32_t length = 0;
    std::memcpy (&magic, data, 4);
    std::memcpy (&length, data + 4, 4);
    return juce::ByteOrder::swapIfBigEndian (magic) == 0x21324356u && juce::ByteOrder::swapIfBigEndian ((uint32_t) length) - 1u < 0x7fffffffu;
}
} // namespace

// Both live until the process ends: libFuzzer exits without unwinding, and the
// framework's shutdown must not run before the processor has gone.
static juce::ScopedJuceInitialiser_GUI* framework = nullptr;
static MarluneAudioProcessor* fuzzedProcessor = nullptr;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    framework = new juce::ScopedJuceInitialiser_GUI();
    fuzzedProcessor = new MarluneAudioProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = *fuzzedProcessor;

    for (int i = 0; i < 3; ++i)
    {
        auto* p = processor.parameters.getParameter (ids[i]);
        p->setValueNotifyingHost (p->convertTo0to1 (before[i]));
    }

    const auto stateBefore = processor.parameters.state;
    processor.setStateInformation (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));

    const auto mayChange = headerCanBeValid (data, size);

    // Whatever was taken must save a block that loads again to the same values and saves the same
    // block: a project saved after opening a damaged one must open.
    if (! (processor.parameters.state == stateBefore))
    {
        juce::MemoryBlock saved, savedAgain;
        processor.getStateInformation (saved);
        MarluneAudioProcessor reloaded;
        reloaded.setStateInformation (saved.getData(), (int) saved.getSize());
        reloaded.getStateInformation (savedAgain);

        for (int i = 0; i < 3; ++i)
        {
            const auto value = processor.parameters.getRawParameterValue (ids[i])->load();

            if (reloaded.parameters.getRawParameterValue (ids[i])->load() != value)
                failure ("the block saved after a restore loads to another value", ids[i], value);
        }

        if (savedAgain != saved)
        {
            const auto text = [] (const juce::MemoryBlock& block)
            { return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9); };
            std::fprintf (stderr, "saved:       %s\nsaved again: %s\n", text (saved).toRawUTF8(), text (savedAgain).toRawUTF8());
            failure ("the block saved after a restore saves differently once loaded", "bytes", (float) saved.getSize());
        }
    }

    for (int i = 0; i < 3; ++i)
    {
        const auto value = processor.parameters.getRawParameterValue (ids[i])->load();

        if (! std::isfinite (value) || value < (i < 2 ? 1.0f : 0.0f) || value > (i < 2 ? 10.0f : 1.0f))
            failure ("parameter left its range", ids[i], value);

        if (! mayChange && value != before[i])
            failure ("a block with a bad header changed a parameter", ids[i], value);
    }

    // The processor must still render finite audio after whatever was restored.
    static bool prepared = false;
    if (! prepared)
    {
        processor.prepareToPlay (44100.0, 64);
        prepared = true;
    }

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        buffer.setSample (0, i, std::sin ((float) i * 0.3f));
        buffer.setSample (1, i, std::cos ((float) i * 0.2f));
    }
    processor.processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                failure ("non-finite output after a restore", "sample", buffer.getSample (ch, i));

    return 0;
}
