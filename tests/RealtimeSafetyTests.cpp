// processBlock must neither allocate nor lock. This file counts the calls to the allocator
// (and, in plain glibc builds, to the mutex lock) that the watched thread makes inside a
// watched stretch: through the sanitizers' allocator hooks in sanitizer builds, otherwise by
// replacing the global allocation functions of the test program, and malloc where glibc allows.
#include <gtest/gtest.h>

#include "ProcessingHelpers.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>

#include "Sanitized.h"

// Sanitizers bring their own allocator, operator new and mutex interceptors, and report
// allocations through hooks instead.
#if defined(__GLIBC__) && ! defined(MARLUNE_TESTS_SANITIZED)
#define MARLUNE_COUNT_LIBC_CALLS 1
#include <dlfcn.h>
#include <pthread.h>
#endif

using namespace ProcessingHelpers;

namespace
{
std::atomic<bool> watching { false };
std::atomic<std::thread::id> watchedThread {};
std::atomic<int> allocationCount { 0 };
std::atomic<int> deallocationCount { 0 };
std::atomic<int> lockCount { 0 };

bool isWatched() noexcept
{
    return watching.load (std::memory_order_relaxed) && watchedThread.load (std::memory_order_relaxed) == std::this_thread::get_id();
}

void countAllocation() noexcept
{
    if (isWatched())
        ++allocationCount;
}

void countDeallocation (void* p) noexcept
{
    if (p != nullptr && isWatched())
        ++deallocationCount;
}

#if ! defined(MARLUNE_TESTS_SANITIZED)
void* allocate (std::size_t size)
{
    countAllocation();
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    countAllocation();
    const auto align = juce::jmax ((std::size_t) alignment, sizeof (void*));
    if (auto* p = std::aligned_alloc (align, (size + align - 1) / align * align))
        return p;
    throw std::bad_alloc();
}

void release (void* p) noexcept
{
    countDeallocation (p);
    std::free (p);
}
#endif

/** Counts what the calling thread allocates, frees and locks while it lives. */
struct Watch
{
    Watch()
    {
        allocationCount = deallocationCount = lockCount = 0;
        watchedThread = std::this_thread::get_id();
        watching = true;
    }

    ~Watch() { watching = false; }

    int allocations() const { return allocationCount; }
    int deallocations() const { return deallocationCount; }
    int locks() const { return lockCount; }
};
} // namespace

#if defined(MARLUNE_TESTS_SANITIZED)
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, size_t), void (*) (const volatile void*));

namespace
{
// Installed before main, while the program has one thread.
const int allocatorHooks = __sanitizer_install_malloc_and_free_hooks (
    [] (const volatile void*, size_t)
    { countAllocation(); },
    [] (const volatile void* p)
    { countDeallocation (const_cast<void*> (p)); });
} // namespace
#else
void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }

#endif

#if MARLUNE_COUNT_LIBC_CALLS
// glibc's documented way to stand in for malloc: provide these four around its own.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void __libc_free (void*);

    void* malloc (size_t size)
    {
        countAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        countAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, size_t size)
    {
        countAllocation();
        return __libc_realloc (p, size);
    }

    void free (void* p)
    {
        countDeallocation (p);
        __libc_free (p);
    }

    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        using Lock = int (*) (pthread_mutex_t*);
        static const auto real = (Lock) dlsym (RTLD_NEXT, "pthread_mutex_lock");
        if (isWatched())
            ++lockCount;
        return real (mutex);
    }

    int pthread_mutex_trylock (pthread_mutex_t* mutex)
    {
        using Lock = int (*) (pthread_mutex_t*);
        static const auto real = (Lock) dlsym (RTLD_NEXT, "pthread_mutex_trylock");
        if (isWatched())
            ++lockCount;
        return real (mutex);
    }
}
#endif

TEST (RealtimeSafety, TheCountersSeeAllocationsAndLocks)
{
#if defined(MARLUNE_TESTS_SANITIZED)
    ASSERT_GT (allocatorHooks, 0) << "the sanitizer runtime took no allocator hooks";
#endif
    Watch watch;

    // Kept in volatile pointers, so that the compiler cannot leave the allocations out.
    void* volatile raw = ::operator new (24);
    ::operator delete (raw);
    auto* volatile text = new std::string (100, 'x');
    delete text;
    void* volatile block = std::malloc (16);
    std::free (block);

    EXPECT_GE (watch.allocations(), 3);
    EXPECT_GE (watch.deallocations(), 3);

#if MARLUNE_COUNT_LIBC_CALLS
    std::mutex mutex;
    const std::lock_guard<std::mutex> lock (mutex);
    juce::CriticalSection section;
    const juce::ScopedLock scoped (section);
    EXPECT_EQ (watch.locks(), 2);
#endif
}

TEST (RealtimeSafety, ProcessBlockNeitherAllocatesNorLocks)
{
    constexpr int maximumBlock = 4096;

    for (const auto rate : { 44100.0, 96000.0 })
    {
        MarluneAudioProcessor processor;
        processor.prepareToPlay (rate, maximumBlock);

        auto stereo = makeNoise (2, maximumBlock, 1);
        auto mono = makeNoise (1, maximumBlock, 2);
        juce::MidiBuffer midi;
        juce::Random random (3);

        for (int round = 0; round < 40; ++round)
        {
            // Everything a block can meet: new settings, bypass flips, odd sizes, empty and mono blocks.
            setParameters (processor, 1.0f + 9.0f * random.nextFloat(), 1.0f + 9.0f * random.nextFloat(), round % 5 == 4);
            const int sizes[] = { 1, 32, 441, 512, maximumBlock, 0 };
            const auto size = sizes[round % 6];
            auto& source = round % 7 == 6 ? mono : stereo;
            juce::AudioBuffer<float> block (source.getArrayOfWritePointers(), source.getNumChannels(), size);

            Watch watch;
            processor.processBlock (block, midi);
            ASSERT_EQ (watch.allocations(), 0) << "block of " << size << " at " << rate;
            ASSERT_EQ (watch.deallocations(), 0) << "block of " << size << " at " << rate;
            ASSERT_EQ (watch.locks(), 0) << "block of " << size << " at " << rate;
        }
    }
}
