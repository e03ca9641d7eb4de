// process() as hosts call it: block sizes that change on every call, silence flags, calls from
// more than one thread, rates from 8 kHz to 384 kHz, the sample sizes offered.
#include "Signals.h"
#include "Vst3Test.h"

#include <thread>

using namespace Steinberg;

namespace
{
class Processing : public Vst3Test
{
};

// Block sizes between 1 and the maximum, different on every call.
const std::vector<int> changingSizes { 1, 17, 512, 3, 4096, 64, 1000, 2, 333, 4095, 128 };
} // namespace

// Without a setting change the sound does not depend on the block sizes.
TEST_F (Processing, BlockSizesThatChangeOnEveryCall)
{
    const auto input = Signals::makeNoise (2, 48000, 14);
    auto fixed = makeActive();
    auto varied = makeActive();
    ASSERT_TRUE (fixed != nullptr && varied != nullptr);
    setValues (*fixed, { { fixed->intensidad, 0.7 }, { fixed->apertura, 0.9 } });
    setValues (*varied, { { varied->intensidad, 0.7 }, { varied->apertura, 0.9 } });
    const auto a = render (*fixed, input, { 4096 });
    const auto b = render (*varied, input, changingSizes);
    EXPECT_TRUE (Signals::onlyNormalSamples (b.audio));
    EXPECT_TRUE (Signals::identical (b.audio, a.audio));
    for (const auto result : b.results)
        EXPECT_EQ (result, kResultOk);
}

// Output channels the plug-in calls silent are silent; input called silent (zeros, as hosts
// flag them) changes no sample of the output, whose tail still rings out; once the tail is
// over the output is exact silence.
TEST_F (Processing, SilenceFlagsAreTrueAndChangeNoSample)
{
    auto input = Signals::makeNoise (2, 48000, 15);
    for (int ch = 0; ch < 2; ++ch)
        input.clear (ch, 9600, 48000 - 9600);
    const auto silentFrom = [] (int block)
    { return block >= 20 ? uint64 { 3 } : uint64 { 0 }; };

    const auto unflagged = renderOfANewInstance (input);
    auto flagged = makeActive();
    ASSERT_NE (flagged, nullptr);
    RenderOptions options;
    options.inputSilence = silentFrom;
    const auto withFlags = render (*flagged, input, { 480 }, {}, options);
    EXPECT_TRUE (Signals::identical (withFlags.audio, unflagged));
    EXPECT_TRUE (Signals::silentFrom (withFlags.audio, 9600 + 2400));
    EXPECT_FALSE (Signals::silentFrom (withFlags.audio, 9600)) << "no tail after the input fell silent";

    for (size_t block = 0; block < withFlags.outputSilence.size(); ++block)
        for (int ch = 0; ch < 2; ++ch)
        {
            if ((withFlags.outputSilence[block] & (uint64 { 1 } << ch)) == 0)
                continue;
            for (int i = 0; i < 480; ++i)
                ASSERT_EQ (withFlags.audio.getSample (ch, (int) block * 480 + i), 0.0f) << "block " << block << " flagged silent on channel " << ch;
        }
}

// Hosts run process() on whichever worker of their pool is free: calls that alternate between
// threads sound as calls from one.
TEST_F (Processing, FromAnotherThreadOnEveryCall)
{
    const auto input = Signals::makeNoise (2, 24000, 16);
    const auto expected = renderOfANewInstance (input);
    auto pooled = makeActive();
    ASSERT_NE (pooled, nullptr);

    auto output = Signals::silence (2, 24000);
    auto source = input;
    AudioThread other;
    std::vector<tresult> results;
    for (int block = 0; block < 50; ++block)
        (block % 2 == 0 ? audio : other).run ([&]
                                              {
                                                  if (block == 0)
                                                      pooled->setProcessing (true);
                                                  float* ins[] = { source.getWritePointer (0, block * 480), source.getWritePointer (1, block * 480) };
                                                  float* outs[] = { output.getWritePointer (0, block * 480), output.getWritePointer (1, block * 480) };
                                                  Vst3Instance::Block each;
                                                  each.inputs = ins;
                                                  each.outputs = outs;
                                                  each.frames = 480;
                                                  results.push_back (pooled->process (each)); });
    EXPECT_TRUE (Signals::identical (output, expected));
    stopProcessing (*pooled);
}

// At every rate: clean output, the tail the plug-in reports (50 ms), exact silence after it.
TEST_F (Processing, SampleRatesFrom8kHzTo384kHz)
{
    for (const auto rate : { 8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0 })
    {
        SCOPED_TRACE ("at " + std::to_string ((int) rate) + " Hz");
        auto instance = makeActive (rate, 1024);
        ASSERT_NE (instance, nullptr);
        EXPECT_EQ (instance->processor()->getTailSamples(), (uint32) std::lround (0.05 * rate));
        const auto frames = (int) rate / 4;
        auto input = Signals::makeNoise (2, frames, 17);
        for (int ch = 0; ch < 2; ++ch)
            input.clear (ch, frames / 2, frames - frames / 2);
        const auto rendered = render (*instance, input, { 1024 });
        EXPECT_TRUE (Signals::onlyNormalSamples (rendered.audio));
        EXPECT_TRUE (Signals::silentFrom (rendered.audio, frames / 2 + (int) std::lround (0.05 * rate) + 1));
    }
}

// 32-bit processing only: 64-bit refused, and a refused setup leaves the instance working.
TEST_F (Processing, OnlyThirtyTwoBitSamples)
{
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->processor()->canProcessSampleSize (Vst::kSample32), kResultOk);
    EXPECT_EQ (instance->processor()->canProcessSampleSize (Vst::kSample64), kResultFalse);
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample64, 512, 48000.0 };
    EXPECT_NE (instance->processor()->setupProcessing (setup), kResultOk);
    ASSERT_TRUE (instance->prepare (48000.0, 512));
    EXPECT_TRUE (Signals::onlyNormalSamples (render (*instance, Signals::makeNoise (2, 2048, 18), { 512 }).audio));
}
