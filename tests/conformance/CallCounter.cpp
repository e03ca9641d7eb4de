#include "CallCounter.h"

#include "Sanitized.h"

#include <atomic>
#include <mutex>

#if defined(__GLIBC__) && ! defined(MARLUNE_TESTS_SANITIZED)
 #define MARLUNE_COUNT_LIBC_CALLS 1
 #include <cerrno>
 #include <dlfcn.h>
 #include <pthread.h>
#endif

namespace
{
// Constant-initialised, so reading it in malloc needs no allocation of its own.
thread_local bool watching = false;

std::atomic<int> allocations { 0 }, frees { 0 }, locks { 0 };
} // namespace

#if MARLUNE_COUNT_LIBC_CALLS
// glibc lets a program stand in for its allocator by defining these around the __libc_ ones;
// the program exports them (see tests/CMakeLists.txt), so plug-in modules call them too.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);

    void* malloc (size_t size)
    {
        if (watching)
            allocations.fetch_add (1, std::memory_order_relaxed);
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        if (watching)
            allocations.fetch_add (1, std::memory_order_relaxed);
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, size_t size)
    {
        if (watching)
            allocations.fetch_add (1, std::memory_order_relaxed);
        return __libc_realloc (p, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        if (watching)
            allocations.fetch_add (1, std::memory_order_relaxed);
        return __libc_memalign (alignment, size);
    }

    void* memalign (size_t alignment, size_t size)
    {
        if (watching)
            allocations.fetch_add (1, std::memory_order_relaxed);
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        if (watching)
            allocations.fetch_add (1, std::memory_order_relaxed);
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        auto* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *result = p;
        return 0;
    }

    void free (void* p)
    {
        if (watching && p != nullptr)
            frees.fetch_add (1, std::memory_order_relaxed);
        __libc_free (p);
    }

    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        using Lock = int (*) (pthread_mutex_t*);
        static const auto real = (Lock) dlsym (RTLD_NEXT, "pthread_mutex_lock");
        if (watching)
            locks.fetch_add (1, std::memory_order_relaxed);
        return real (mutex);
    }

    int pthread_mutex_trylock (pthread_mutex_t* mutex)
    {
        using Lock = int (*) (pthread_mutex_t*);
        static const auto real = (Lock) dlsym (RTLD_NEXT, "pthread_mutex_trylock");
        if (watching)
            locks.fetch_add (1, std::memory_order_relaxed);
        return real (mutex);
    }
}
#endif

bool CallCounter::isAvailable() noexcept
{
   #if MARLUNE_COUNT_LIBC_CALLS
    return true;
   #else
    return false;
   #endif
}

void CallCounter::start() noexcept
{
    allocations = frees = locks = 0;
    watching = true;
}

CallCounter::Counts CallCounter::stop() noexcept
{
    watching = false;
    return { allocations.load(), frees.load(), locks.load() };
}

CallCounter::Counts CallCounter::countKnownCalls()
{
    CallCounter counter;
    counter.start();
    // Volatile, so that the compiler cannot leave the calls out.
    void* volatile block = std::malloc (16);
    std::free (block);
    auto* volatile object = new juce::String ("long enough to need the heap, surely");
    delete object;
    std::mutex mutex;
    mutex.lock();
    mutex.unlock();
    return counter.stop();
}
