// What the plug-in does on the audio thread: in process (steady and automated), reset,
// params.flush while active and on the way into sleep and out of it, it neither allocates,
// frees nor locks. The host's own calls (this program's) are left out.
#include "CallCounter.h"
#include "ClapTest.h"
#include "Signals.h"

#include <iostream>

namespace
{
// Counts allocations, frees and locks around calls made into the plug-in on the audio thread and
// fails when a total is not zero. One function given to audio.run goes through steady blocks,
// automation, resets, flushes and sleep on the same instance, adding what CallCounter measures to
// the Totals of each phase. Setup is done before it, and noneOf prints and judges the totals after
// it. The sleep phase comes last because it stops processing and starts it again.
class Realtime : public ClapTest
{
};

// The number of calls is kept beside the counts so that noneOf can tell a phase with nothing to
// report from one that never ran.
struct Totals
{
    int calls = 0;
    CallCounter::Counts counts;

    void add (const CallCounter::Counts& more) noexcept
    {
        counts.allocations += more.allocations;
        counts.frees += more.frees;
        counts.locks += more.locks;
        ++calls;
    }
};

::testing::AssertionResult noneOf (const char* what, const Totals& totals)
{
    // Printed on success too, so the log shows how many calls stand behind each result.
    std::cout << "realtime CLAP interface (" << what << "): " << totals.calls << " calls, " << totals.counts.allocations << " allocations, "
              << totals.counts.frees << " frees, " << totals.counts.locks << " locks" << std::endl;
    // Zero calls is a failure: if processing never started, the counts would all be zero without
    // anything having been measured.
    if (totals.calls > 0 && totals.counts.allocations == 0 && totals.counts.frees == 0 && totals.counts.locks == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << ": " << totals.calls << " calls made " << totals.counts.allocations << " allocations, "
                                         << totals.counts.frees << " frees and " << totals.counts.locks << " locks";
}
} // namespace

TEST_F (Realtime, ProcessResetFlushAndSleepNeitherAllocateNorLock)
{
    // Where calls cannot be counted, zero totals would prove nothing, so the test is skipped and
    // not passed.
    if (! CallCounter::isAvailable())
        GTEST_SKIP() << "calls are counted only in glibc builds without sanitizers";

    constexpr int blockSize = 512;
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    setInactive (*instance, ClapInstance::intensidad, 1.0);
    ASSERT_TRUE (instance->activate (48000.0, 1, blockSize));

    // Everything the host needs is made before the audio thread counts.
    const auto noise = Signals::makeNoise (2, blockSize, 81);
    auto buffer = Signals::silence (2, blockSize);
    // Nine settings prepared ahead, since building event lists may allocate. List i sets
    // intensidad to (i + 1) / 10 at frame 0 and apertura to i / 9 at frame 100: for i = 4 that is
    // 0.5 and about 0.44.
    std::vector<InputEvents> automation (9);
    for (size_t i = 0; i < automation.size(); ++i)
        automation[i].value (0, ClapInstance::intensidad, (double) (i + 1) / 10.0).value (100, ClapInstance::apertura, (double) i / 9.0);
    const InputEvents none;
    OutputEvents out;

    Totals steady, automated, resets, flushes, sleeping;
    auto slept = false;
    audio.run ([&]
               {
                   float* channels[2] = { buffer.getWritePointer (0), buffer.getWritePointer (1) };
                   // The buffer is both input and output, so it is filled again before each block;
                   // otherwise the plug-in would be fed its own last output. A null input stands
                   // for silence.
                   auto processBlock = [&] (const juce::AudioBuffer<float>* input, const InputEvents& events)
                   {
                       for (int ch = 0; ch < 2; ++ch)
                           if (input != nullptr)
                               juce::FloatVectorOperations::copy (channels[ch], input->getReadPointer (ch), blockSize);
                           else
                               juce::FloatVectorOperations::clear (channels[ch], blockSize);
                       ClapInstance::Block block;
                       block.inputs = block.outputs = channels;
                       block.frames = blockSize;
                       block.events = &events;
                       block.outEvents = &out;
                       const auto status = instance->process (block);
                       // Emptied after each block so that events sent by the plug-in do not pile
                       // up over hundreds of blocks.
                       out.clear();
                       return status;
                   };
                   CallCounter counter;
                   // The std::function is built by the caller before start and destroyed after
                   // stop, so memory it may take stays outside the count.
                   auto counted = [&] (Totals& totals, const std::function<void()>& call)
                   {
                       counter.start();
                       call();
                       totals.add (counter.stop());
                   };

                   // Leaving here keeps every total at zero calls, which noneOf then reports as
                   // failures.
                   if (! instance->startProcessing())
                       return;
                   // The first block meets what a thread does once (a module's thread storage).
                   processBlock (&noise, none);

                   for (int i = 0; i < 200; ++i)
                       counted (steady, [&]
                                { processBlock (&noise, none); });
                   // Every fourth block carries events, 50 of the 200. The lists repeat after
                   // nine: block 32 uses list 8 and block 36 list 0 again.
                   for (int i = 0; i < 200; ++i)
                       counted (automated, [&]
                                { processBlock (&noise, i % 4 == 0 ? automation[(size_t) (i / 4) % automation.size()] : none); });
                   // The block of noise after each reset is not counted; it gives the next reset
                   // an instance that has processed sound since the last one.
                   for (int i = 0; i < 20; ++i)
                   {
                       counted (resets, [&]
                                { instance->reset(); });
                       processBlock (&noise, none);
                   }
                   for (int i = 0; i < 50; ++i)
                       counted (flushes, [&]
                                { instance->flush (automation[(size_t) i % automation.size()], &out); });
                   // Unlike processBlock, the flushes leave their output events in the list, so it
                   // is emptied once before the next phase.
                   out.clear();

                   // Silence until the plug-in asks to sleep (at most 10 s), asleep, then woken.
                   for (int i = 0; i < 1000 && ! slept; ++i)
                       counted (sleeping, [&]
                                { slept = processBlock (nullptr, none) == CLAP_PROCESS_SLEEP; });
                   // Without sleep there is nothing to wake from; these steps are skipped and the
                   // last expectation of the test fails.
                   if (slept)
                   {
                       counted (sleeping, [&]
                                { instance->stopProcessing(); });
                       // Starting again and the first block with sound are measured as one call,
                       // because work put off at the start could fall in that block.
                       counted (sleeping, [&]
                                {
                                    instance->startProcessing();
                                    processBlock (&noise, none); });
                   } });

    EXPECT_TRUE (noneOf ("process, steady", steady));
    EXPECT_TRUE (noneOf ("process, a new value every fourth block", automated));
    EXPECT_TRUE (noneOf ("reset", resets));
    EXPECT_TRUE (noneOf ("params.flush while active", flushes));
    EXPECT_TRUE (noneOf ("silence into sleep and out of it", sleeping));
    // Needed besides the totals: silent blocks alone would give the sleeping phase calls enough to
    // pass.
    EXPECT_TRUE (slept) << "the plug-in never asked to sleep: the way into sleep was not taken";
}
