// process() as hosts call it: buffers in place and apart, block sizes that change on every call,
// rates from 8 kHz to 768 kHz, reset and activation again, awkward input, transports.
#include "ClapTest.h"
#include "Signals.h"

namespace
{
class Processing : public ClapTest
{
protected:
    /** A widening setting that uses every part of the signal path. */
    static void setWide (ClapInstance& instance)
    {
        setInactive (instance, ClapInstance::intensidad, 0.8);
        setInactive (instance, ClapInstance::apertura, 0.6);
    }
};

// Block sizes between 1 and the activated maximum, different on every call.
std::vector<int> changingSizes (int maximum, int count, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<int> sizes { 1, maximum, 2, maximum - 1 };
    while ((int) sizes.size() < count)
        sizes.push_back (1 + random.nextInt (random.nextBool() ? 64 : maximum));
    return sizes;
}
} // namespace

// The input buffer is the host's and read-only: apart from the output it stays as it was, and
// the output equals that of processing in place.
TEST_F (Processing, InPlaceAndOutOfPlaceGiveTheSameOutput)
{
    auto inPlace = makeInstance();
    auto apart = makeInstance();
    ASSERT_NE (inPlace, nullptr);
    ASSERT_NE (apart, nullptr);
    setWide (*inPlace);
    setWide (*apart);
    ASSERT_TRUE (inPlace->activate (48000.0, 1, 512));
    ASSERT_TRUE (apart->activate (48000.0, 1, 512));

    const auto input = Signals::makeNoise (2, 48000, 21);
    const auto expected = render (*inPlace, input, { 512 }).audio;

    auto hostInput = input;
    auto output = Signals::makeNoise (2, input.getNumSamples(), 99); // whatever the host's buffer held
    audio.run ([&]
               {
                   ASSERT_TRUE (apart->startProcessing());
                   for (int start = 0; start < input.getNumSamples(); start += 512)
                   {
                       float* in[2] = { hostInput.getWritePointer (0, start), hostInput.getWritePointer (1, start) };
                       float* out[2] = { output.getWritePointer (0, start), output.getWritePointer (1, start) };
                       ClapInstance::Block block;
                       block.inputs = in;
                       block.outputs = out;
                       block.frames = (uint32_t) juce::jmin (512, input.getNumSamples() - start);
                       EXPECT_NE (apart->process (block), CLAP_PROCESS_ERROR);
                   } });
    EXPECT_TRUE (Signals::identical (hostInput, input)) << "the input buffer was written to";
    EXPECT_TRUE (Signals::identical (output, expected));
}

// Hosts change the block size on every call (loops, automation points, the end of a render):
// without a setting change the sound does not depend on it.
TEST_F (Processing, BlockSizesThatChangeOnEveryCall)
{
    for (const auto maximum : { 512, 16384 })
    {
        SCOPED_TRACE ("at most " + std::to_string (maximum) + " frames");
        auto changing = makeInstance();
        auto steady = makeInstance();
        ASSERT_NE (changing, nullptr);
        ASSERT_NE (steady, nullptr);
        setWide (*changing);
        setWide (*steady);
        ASSERT_TRUE (changing->activate (44100.0, 1, (uint32_t) maximum));
        ASSERT_TRUE (steady->activate (44100.0, 1, 512));

        const auto input = Signals::makeNoise (2, 3 * 44100, 23);
        const auto varied = render (*changing, input, changingSizes (maximum, 400, maximum));
        const auto fixed = render (*steady, input, { 512 });
        EXPECT_TRUE (Signals::onlyNormalSamples (varied.audio));
        EXPECT_TRUE (Signals::identical (varied.audio, fixed.audio));
    }
}

// At every rate: clean output, the tail the plug-in reports, exact silence after it.
TEST_F (Processing, SampleRatesFrom8kHzTo768kHz)
{
    for (const auto rate : { 8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0, 768000.0 })
    {
        SCOPED_TRACE (std::to_string ((int) rate) + " Hz");
        auto instance = makeInstance();
        ASSERT_NE (instance, nullptr);
        setWide (*instance);
        ASSERT_TRUE (instance->activate (rate, 1, 4096));

        const auto* tail = instance->extension<clap_plugin_tail> (CLAP_EXT_TAIL);
        ASSERT_NE (tail, nullptr);
        const auto tailFrames = (int) tail->get (&instance->get());
        EXPECT_GE (tailFrames, (int) (0.023 * rate)) << "the longer delay line is 23 ms";
        EXPECT_LE (tailFrames, (int) rate) << "a tail of more than a second";

        const auto sound = (int) (rate / 4);
        auto input = Signals::makeNoise (2, sound + tailFrames + (int) (rate / 10), 29);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::clear (input.getWritePointer (ch, sound), input.getNumSamples() - sound);
        const auto rendered = render (*instance, input, { 4096, 999, 1 });
        EXPECT_TRUE (Signals::onlyNormalSamples (rendered.audio));
        EXPECT_TRUE (Signals::silentFrom (rendered.audio, sound + tailFrames));
    }
}

// reset, deactivate, activate at another rate: the instance sounds as a new one activated there.
TEST_F (Processing, ResetThenActivatedAgainSoundsAsNew)
{
    auto used = makeInstance();
    auto fresh = makeInstance();
    ASSERT_NE (used, nullptr);
    ASSERT_NE (fresh, nullptr);
    setWide (*used);
    setWide (*fresh);

    ASSERT_TRUE (used->activate (44100.0, 1, 512));
    render (*used, Signals::makeNoise (2, 44100, 31), { 512 });
    audio.run ([&]
               { used->reset(); });
    used->deactivate();

    ASSERT_TRUE (used->activate (96000.0, 1, 1024));
    ASSERT_TRUE (fresh->activate (96000.0, 1, 1024));
    const auto input = Signals::makeNoise (2, 96000, 37);
    EXPECT_TRUE (Signals::identical (render (*used, input, { 1024 }).audio, render (*fresh, input, { 1024 }).audio));
}

// Subnormal input (a decaying reverb tail, a badly behaved plug-in before ours) gives no
// subnormal, NaN or infinite output in stereo, at every setting. Mono passes untouched, as the
// plug-in passes mono audio: exactly the input, subnormals and all.
TEST_F (Processing, NoSubnormalNaNOrInfiniteOutputFromSubnormalInput)
{
    juce::AudioBuffer<float> input (2, 48000);
    juce::Random random (41);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            const auto tiny = std::numeric_limits<float>::denorm_min() * (float) (1 + random.nextInt (1 << 20));
            input.setSample (ch, i, i % 4800 < 2400 ? (random.nextBool() ? tiny : -tiny) : 0.5f * (random.nextFloat() - 0.5f) * (i % 3 == 0 ? 1.0e-36f : 1.0f));
        }

    for (const auto channels : { 2, 1 })
        for (const auto& [intensity, bypassed] : { std::pair<double, double> { 0.0, 0.0 }, { 1.0, 0.0 }, { 0.5, 1.0 } })
        {
            SCOPED_TRACE (std::to_string (channels) + " channels, Intensidad " + std::to_string (intensity) + ", Bypass " + std::to_string (bypassed));
            auto instance = makeInstance();
            ASSERT_NE (instance, nullptr);
            ASSERT_TRUE (selectChannels (*instance, (uint32_t) channels));
            setInactive (*instance, ClapInstance::intensidad, intensity);
            setInactive (*instance, ClapInstance::bypass, bypassed);
            ASSERT_TRUE (instance->activate (48000.0, 1, 480));

            juce::AudioBuffer<float> signal (channels, input.getNumSamples());
            for (int ch = 0; ch < channels; ++ch)
                signal.copyFrom (ch, 0, input, ch, 0, input.getNumSamples());
            const auto output = render (*instance, signal, { 480, 17 }).audio;
            if (channels == 1)
                EXPECT_TRUE (Signals::identical (output, signal));
            else
                EXPECT_TRUE (Signals::onlyNormalSamples (output));
        }
}

// No transport (a free-running host), or one that changes on every block (tempo, position,
// play state, loops): neither changes the sound.
TEST_F (Processing, NullTransportAndATransportThatChangesEveryBlock)
{
    auto withTransport = makeInstance();
    auto without = makeInstance();
    ASSERT_NE (withTransport, nullptr);
    ASSERT_NE (without, nullptr);
    setWide (*withTransport);
    setWide (*without);
    ASSERT_TRUE (withTransport->activate (48000.0, 1, 480));
    ASSERT_TRUE (without->activate (48000.0, 1, 480));

    const auto input = Signals::makeNoise (2, 48000, 43);
    const auto plain = render (*without, input, { 480 });

    auto moving = input;
    std::vector<clap_event_transport> transports (100);
    for (size_t i = 0; i < transports.size(); ++i)
    {
        auto& t = transports[i];
        t = {};
        t.header = { sizeof (t), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
        t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE
                  | (i % 7 < 4 ? (uint32_t) CLAP_TRANSPORT_IS_PLAYING : 0u) | (i % 11 == 0 ? (uint32_t) CLAP_TRANSPORT_IS_LOOP_ACTIVE : 0u);
        t.tempo = 60.0 + (double) (i * 7 % 180);
        t.tempo_inc = i % 2 == 0 ? 0.0 : 1.0e-4;
        t.song_pos_beats = (clap_beattime) ((i % 13) * CLAP_BEATTIME_FACTOR);
        t.song_pos_seconds = (clap_sectime) ((i % 5) * CLAP_SECTIME_FACTOR);
        t.tsig_num = (uint16_t) (3 + i % 5);
        t.tsig_denom = (uint16_t) (i % 2 == 0 ? 4 : 8);
        t.bar_number = (int32_t) i - 3;
    }
    audio.run ([&]
               {
                   ASSERT_TRUE (withTransport->startProcessing());
                   for (int block = 0; block < 100; ++block)
                   {
                       float* channels[2] = { moving.getWritePointer (0, block * 480), moving.getWritePointer (1, block * 480) };
                       ClapInstance::Block b;
                       b.inputs = b.outputs = channels;
                       b.frames = 480;
                       b.transport = &transports[(size_t) block];
                       b.steadyTime = (int64_t) block * 480;
                       EXPECT_NE (withTransport->process (b), CLAP_PROCESS_ERROR);
                   } });
    EXPECT_TRUE (Signals::identical (moving, plain.audio));
}
