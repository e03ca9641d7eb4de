#pragma once

#include "AudioThread.h"
#include "Vst3Instance.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <utility>
#include <vector>

// Audio through an instance as a host's engine sends it: on the audio thread, in blocks.
namespace Rendering
{
struct Rendered
{
    juce::AudioBuffer<float> audio;
    std::vector<Steinberg::tresult> results;
    std::vector<Steinberg::uint64> outputSilence;
};

/** The parameter changes of a block (its index, first frame and length). */
using ChangesForBlock = std::function<void (int block, int start, int length, ParameterChanges&)>;

struct Options
{
    bool inPlace = false;
    Steinberg::int32 mode = Steinberg::Vst::kRealtime;
    /** The input's silence flags for a block (none unless given). */
    std::function<Steinberg::uint64 (int block)> inputSilence;
};

/** The input through the instance, in blocks whose sizes repeat the pattern; processing is
    switched on first if it is not. The output is a buffer of its own unless in place. */
Rendered render (AudioThread&, Vst3Instance&, const juce::AudioBuffer<float>& input, const std::vector<int>& blockSizes, const ChangesForBlock& = {}, const Options& = {});

/** Values handed to the processor as a host hands them: in a block of 64 frames of silence. */
void setValues (AudioThread&, Vst3Instance&, const std::vector<std::pair<Steinberg::Vst::ParamID, double>>&);
} // namespace Rendering
