// What the plug-in does on the audio thread inside process(): steady, with automation, with
// the editor open, it neither allocates, frees nor locks. The host's own calls (this program's)
// are left out. Counted only in glibc builds without sanitizers.
#include "CallCounter.h"
#include "Signals.h"
#include "Vst3Test.h"

#if ! defined(_WIN32)
#include "EditorHost.h"
#endif

#include <atomic>
#include <iostream>
#include <thread>

using namespace Steinberg;

namespace
{
// Counts calls around process() alone: count() drives the blocks, countOnTheAudioThread() puts it
// on the fixture's thread, and noneIn() turns the sums into a test result.
class Realtime : public Vst3Test
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, so the fixture is complete even when the test is then
        // skipped.
        Vst3Test::SetUp();
        if (! CallCounter::isAvailable())
            GTEST_SKIP() << "calls are counted only in glibc builds without sanitizers";
    }

    // The number of counted process() calls is kept beside the sums, so that noneIn() can tell a
    // run without calls from a run that made none.
    struct Totals
    {
        int calls = 0;
        CallCounter::Counts counts;
    };

    /** 200 blocks of 512 on the calling thread, counted, after one uncounted; with a new value
        every fourth block if automated. Everything the host needs is made before. */
    static Totals count (Vst3Instance& instance, bool automated)
    {
        // Must not exceed the maximum block size the instance was made active with; the tests here
        // pass 512 as well.
        constexpr int blockSize = 512;
        const auto noise = Signals::makeNoise (2, blockSize, 81);
        auto output = Signals::silence (2, blockSize);
        std::vector<Vst3::Ref<ParameterChanges>> automation;
        // Nine change sets built ahead, since building them inside the loop would allocate: the
        // first value runs from 0.1 to 0.9 at frame 0, the second from 0 to 1 at frame 100.
        for (int i = 0; i < 9; ++i)
        {
            automation.push_back (Vst3::Ref<ParameterChanges>::adopt (new ParameterChanges()));
            automation.back()->add (instance.intensidad, 0, (i + 1) / 10.0).add (instance.apertura, 100, i / 9.0);
        }
        auto none = Vst3::Ref<ParameterChanges>::adopt (new ParameterChanges());
        float* ins[] = { const_cast<float*> (noise.getReadPointer (0)), const_cast<float*> (noise.getReadPointer (1)) };
        float* outs[] = { output.getWritePointer (0), output.getWritePointer (1) };

        Totals totals;
        CallCounter counter;
        // Round -1 is the uncounted one: it calls process() without starting the counter and
        // leaves before the sums.
        for (int i = -1; i < 200; ++i)
        {
            Vst3Instance::Block block;
            block.inputs = ins;
            block.outputs = outs;
            block.frames = blockSize;
            // Blocks 0, 4, 8 up to 196 carry automation, 50 in all. Block 32 takes set 8 and block
            // 36 wraps round to set 0, so neighbouring sets always differ and each brings a real
            // change.
            block.changes = automated && i >= 0 && i % 4 == 0 ? automation[(size_t) (i / 4) % automation.size()].get() : none.get();
            if (i >= 0)
                counter.start();
            instance.process (block);
            if (i < 0)
                continue;
            // Stopped straight after process(), before the sums and the next block's set-up.
            const auto counts = counter.stop();
            totals.counts.allocations += counts.allocations;
            totals.counts.frees += counts.frees;
            totals.counts.locks += counts.locks;
            ++totals.calls;
        }
        return totals;
    }

    // Prints the sums whether or not they pass, so a passing log shows them too. Zero calls is a
    // failure: nothing counted proves nothing.
    static ::testing::AssertionResult noneIn (const char* what, const Totals& totals)
    {
        std::cout << "realtime VST3 interface (" << what << "): " << totals.calls << " calls, " << totals.counts.allocations << " allocations, " << totals.counts.frees
                  << " frees, " << totals.counts.locks << " locks" << std::endl;
        if (totals.calls > 0 && totals.counts.allocations == 0 && totals.counts.frees == 0 && totals.counts.locks == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << what << ": " << totals.calls << " process calls made " << totals.counts.allocations << " allocations, "
                                             << totals.counts.frees << " frees and " << totals.counts.locks << " locks";
    }

    /** The counts of an instance active at 48 kHz, processing on the audio thread. */
    Totals countOnTheAudioThread (Vst3Instance& instance, bool automated)
    {
        Totals totals;
        // The lambda fills totals by reference, so this relies on run() returning only once the
        // lambda is through.
        audio.run ([&]
                   {
                       instance.setProcessing (true);
                       totals = count (instance, automated); });
        return totals;
    }
};
} // namespace

TEST_F (Realtime, ProcessSteadyNeitherAllocatesNorLocks)
{
    auto instance = makeActive (48000.0, 512);
    ASSERT_NE (instance, nullptr);
    EXPECT_TRUE (noneIn ("process, steady", countOnTheAudioThread (*instance, false)));
}

TEST_F (Realtime, ProcessWithAutomationNeitherAllocatesNorLocks)
{
    auto instance = makeActive (48000.0, 512);
    ASSERT_NE (instance, nullptr);
    EXPECT_TRUE (noneIn ("process, a new value every fourth block", countOnTheAudioThread (*instance, true)));
}

// The editor open and driven by the host's run loop on the main thread meanwhile.
TEST_F (Realtime, ProcessWithTheEditorOpenNeitherAllocatesNorLocks)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the editor is driven through IRunLoop on Linux only";
#else
    if (! HostWindow::canOpen())
        GTEST_SKIP() << "no display to open windows on";
    auto instance = makeActive (48000.0, 512);
    ASSERT_NE (instance, nullptr);
    // Declared before the view that uses it, so it is destroyed after the view.
    auto loop = std::make_unique<EditorHost::RunLoop>();
    EditorHost::OpenView open (*instance->controller(), *loop);
    ASSERT_TRUE (open.isOpen()) << open.getError();
    loop->run (200);

    // Set as the thread's last act; it only ends the loop below. The totals are read after join(),
    // which makes the thread's writes visible here.
    std::atomic<bool> done { false };
    Totals totals;
    // A thread of its own instead of the fixture's, because the main thread has to keep turning
    // the run loop while the blocks are processed.
    std::thread audioThread ([&]
                             {
                                 instance->setProcessing (true);
                                 totals = count (*instance, true);
                                 done = true; });
    while (! done)
        loop->run (5);
    audioThread.join();
    EXPECT_TRUE (noneIn ("process with the editor open, automated", totals));
#endif
}
