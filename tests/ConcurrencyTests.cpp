// The audio thread against a host thread that automates every parameter and saves and
// restores the state, with a third thread reading the meters as the editor does.
// Meant to be run under ThreadSanitizer (MARLUNE_SANITIZER=thread) as well as normally.
#include <gtest/gtest.h>

#include "processor/MarluneAudioProcessor.h"
#include "processor/ParameterIDs.h"

#include <atomic>
#include <thread>

TEST (Concurrency, AudioRunsWhileTheHostAutomatesAndSavesState)
{
    // On the heap, as a host keeps it (and where the sanitizer sees every access).
    auto owner = std::make_unique<MarluneAudioProcessor>();
    auto& processor = *owner;
    processor.prepareToPlay (48000.0, 256);

    juce::MemoryBlock savedState;
    processor.getStateInformation (savedState);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> outputFinite { true };

    std::thread audio ([&]
                       {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (1);

        while (running.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, random.nextFloat() - 0.5f);

            processor.processBlock (buffer, midi);

            if (! std::isfinite (buffer.getMagnitude (0, buffer.getNumSamples())))
                outputFinite = false;
            ++blocks;
        } });

    std::thread host ([&]
                      {
        juce::Random random (2);
        auto* intensity = processor.parameters.getParameter (ParameterIDs::intensity.getParamID());
        auto* apertura = processor.parameters.getParameter (ParameterIDs::apertura.getParamID());
        auto* bypass = processor.parameters.getParameter (ParameterIDs::bypass.getParamID());

        for (int round = 0; round < 1000 || blocks.load() < 5000; ++round)
        {
            intensity->setValueNotifyingHost (random.nextFloat());
            apertura->setValueNotifyingHost (random.nextFloat());
            bypass->setValueNotifyingHost (random.nextBool() ? 1.0f : 0.0f);

            if (round % 10 == 0)
            {
                juce::MemoryBlock state;
                processor.getStateInformation (state);
                processor.setStateInformation (savedState.getData(), (int) savedState.getSize());
                savedState = state;
            }
        }
        running = false; });

    // The editor's timers: any value may be read at any time and must make sense.
    int reads = 0;
    while (running.load())
    {
        const auto correlation = processor.getCorrelation();
        EXPECT_TRUE (correlation >= -1.0f && correlation <= 1.0f) << correlation;
        EXPECT_TRUE (processor.isStereo());
        juce::ignoreUnused (processor.isSignalPresent());
        ++reads;
        std::this_thread::yield();
    }

    host.join();
    audio.join();

    EXPECT_TRUE (outputFinite.load());
    EXPECT_GE (blocks.load(), 5000);
    EXPECT_GT (reads, 0);
    EXPECT_TRUE (processor.isSignalPresent());
}
