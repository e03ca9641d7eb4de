/*
 * Sends a whole buffer through a plug-in instance block by block and collects the output, with one
 * result code and one set of output silence flags per block. Buffers, block spans and parameter
 * changes are prepared on the calling thread; the audio thread then only walks them by index, so
 * spans and changes must stay the same length. Setting values takes the same path, with a single
 * short block of silence.
 */
#include "Rendering.h"

#include "InterfaceChecks.h"

using namespace Steinberg;

namespace Rendering
{
// Processing is left on afterwards, so consecutive renders continue from the instance's current
// state.
Rendered render (AudioThread& audio, Vst3Instance& instance, const juce::AudioBuffer<float>& input, const std::vector<int>& blockSizes, const ChangesForBlock& changesFor, const Options& options)
{
    Rendered result;
    result.audio.makeCopyOf (input);
    juce::AudioBuffer<float> source;
    source.makeCopyOf (input);
    if (! options.inPlace)
        result.audio.clear();

    // What allocates is made here, on the main thread, before the audio thread runs.
    const auto spans = InterfaceChecks::splitIntoBlocks (input.getNumSamples(), blockSizes);
    // These references keep the changes alive while blocks carry plain pointers to them, and
    // release them on the calling thread when render returns.
    std::vector<Vst3::Ref<ParameterChanges>> changes;
    for (size_t i = 0; i < spans.size(); ++i)
    {
        changes.push_back (Vst3::Ref<ParameterChanges>::adopt (new ParameterChanges()));
        if (changesFor)
            changesFor ((int) i, spans[i].start, spans[i].length, *changes.back().get());
    }
    // Reserved in full so that push_back does not allocate on the audio thread.
    result.results.reserve (spans.size());
    result.outputSilence.reserve (spans.size());

    audio.run ([&]
               {
                   // When processing cannot be switched on, the results stay empty, which tells
                   // this case apart from blocks that were processed and failed.
                   if (! instance.isProcessing() && instance.setProcessing (true) != kResultOk)
                       return;
                   // The pointer arrays hold eight channels; later ones are not processed and keep
                   // what the output buffer started with.
                   const auto channels = juce::jmin (8, input.getNumChannels());
                   float* ins[8] {};
                   float* outs[8] {};
                   for (size_t i = 0; i < spans.size(); ++i)
                   {
                       for (int ch = 0; ch < channels; ++ch)
                       {
                           outs[ch] = result.audio.getWritePointer (ch, spans[i].start);
                           // In place, both pointers name the same memory, which already holds the
                           // input. Otherwise the input comes from the writable copy, as the
                           // caller's buffer is const.
                           ins[ch] = options.inPlace ? outs[ch] : source.getWritePointer (ch, spans[i].start);
                       }
                       Vst3Instance::Block block;
                       block.inputs = ins;
                       block.outputs = outs;
                       block.channels = channels;
                       block.frames = spans[i].length;
                       block.changes = changes[i].get();
                       block.mode = options.mode;
                       block.inputSilence = options.inputSilence ? options.inputSilence ((int) i) : 0;
                       result.results.push_back (instance.process (block));
                       result.outputSilence.push_back (block.outputSilence);
                   } });
    return result;
}

void setValues (AudioThread& audio, Vst3Instance& instance, const std::vector<std::pair<Vst::ParamID, double>>& values)
{
    juce::AudioBuffer<float> silence (2, 64);
    silence.clear();
    // One block covers all 64 frames, so the callback runs once and each value is added once, at
    // offset 0.
    render (audio, instance, silence, { 64 }, [&] (int, int, int, ParameterChanges& changes)
            {
                for (const auto& [id, value] : values)
                    changes.add (id, 0, value); });
}
} // namespace Rendering
