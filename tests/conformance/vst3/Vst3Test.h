#pragma once

#include "AudioThread.h"
#include "Rendering.h"
#include "Vst3Instance.h"
#include "Vst3Module.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** What every test of this program shares: the module loaded afresh, instances made as a strict
    host makes them, the host's audio thread, and rendering through process().
*/
class Vst3Test : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    Vst3Module& getModule() { return *module; }
    /** Gives the test's module back: the library is closed unless something else holds it. */
    void unloadModule() { module.reset(); }

    /** A new instance; fails the test (and gives nullptr) without one. */
    std::unique_ptr<Vst3Instance> makeInstance (Vst3Instance::Connection = Vst3Instance::Connection::direct);
    /** A new instance, set up and active at this rate. */
    std::unique_ptr<Vst3Instance> makeActive (double sampleRate = 48000.0, Steinberg::int32 maxBlock = 4096);

    using Rendered = Rendering::Rendered;
    using ChangesForBlock = Rendering::ChangesForBlock;
    using RenderOptions = Rendering::Options;

    /** Rendering::render on this test's audio thread. */
    Rendered render (Vst3Instance& instance, const juce::AudioBuffer<float>& input, const std::vector<int>& blockSizes, const ChangesForBlock& changes = {}, const RenderOptions& options = {})
    {
        return Rendering::render (audio, instance, input, blockSizes, changes, options);
    }

    /** The input through a new instance active at the rate, in blocks of one size. */
    juce::AudioBuffer<float> renderOfANewInstance (const juce::AudioBuffer<float>& input, int blockSize = 480, double sampleRate = 48000.0)
    {
        auto fresh = makeActive (sampleRate);
        return fresh != nullptr ? render (*fresh, input, { blockSize }).audio : juce::AudioBuffer<float>();
    }

    void setValues (Vst3Instance& instance, const std::vector<std::pair<Steinberg::Vst::ParamID, double>>& values)
    {
        Rendering::setValues (audio, instance, values);
    }

    /** setProcessing (false) on the audio thread, when processing. */
    void stopProcessing (Vst3Instance& instance)
    {
        if (instance.isProcessing())
            audio.run ([&]
                       { instance.setProcessing (false); });
    }

    AudioThread audio;

private:
    std::unique_ptr<Vst3Module> module;
};

/** Fails unless both states were saved and hold the same bytes, saying where they part. */
::testing::AssertionResult sameState (const std::optional<std::vector<Steinberg::uint8>>&, const std::optional<std::vector<Steinberg::uint8>>&);
