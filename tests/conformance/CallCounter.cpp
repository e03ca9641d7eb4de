/*
 * Stands in for the C library's allocator and mutex functions and for operator new and delete,
 * counting calls before passing them on to glibc. A call counts only while the current thread is
 * watching and its return address lies outside this program's loaded range, unless the program's
 * own calls were asked for. start() finds that range, clears the totals and begins watching;
 * stop() ends it and reads them. The switches belong to each thread but the totals are shared by
 * the process, so only one thread should watch at a time.
 */
#include "CallCounter.h"

#include "Sanitized.h"

#include <atomic>
#include <mutex>
#include <new>

#if defined(__GLIBC__) && ! defined(MARLUNE_TESTS_SANITIZED)
#define MARLUNE_COUNT_LIBC_CALLS 1
#include <cerrno>
#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#endif

namespace
{
// Constant-initialised, so reading it in malloc needs no allocation of its own.
thread_local bool watching = false;
// Makes fromPlugin() accept every caller, this program included.
thread_local bool countingThisProgram = false;

std::atomic<int> allocations { 0 }, frees { 0 }, locks { 0 };

#if MARLUNE_COUNT_LIBC_CALLS
// This program's own code: the host side of every call. What it calls is the host's business;
// only calls from elsewhere (the plug-in module, or libraries on its behalf) are counted.
std::atomic<std::uintptr_t> hostBegin { 0 }, hostEnd { 0 };

// The range is half-open: with 0x1000 to 0x5000, a return address of 0x4fff is the host's and
// 0x5000 is counted. Until findHostCode() has run both ends are 0, so every caller looks foreign.
bool fromPlugin (const void* caller) noexcept
{
    const auto address = reinterpret_cast<std::uintptr_t> (caller);
    return countingThisProgram || ! (address >= hostBegin.load (std::memory_order_relaxed) && address < hostEnd.load (std::memory_order_relaxed));
}

// The range is looked up once; a non-zero hostEnd marks it as done. start() calls this before
// watching begins, so the lookup itself is not counted.
void findHostCode()
{
    if (hostEnd.load() != 0)
        return;
    dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void*) -> int
                     {
                         // The first object listed is the program itself.
                         std::uintptr_t begin = UINTPTR_MAX, end = 0;
                         for (int i = 0; i < info->dlpi_phnum; ++i)
                             if (info->dlpi_phdr[i].p_type == PT_LOAD)
                             {
                                 // Segment addresses are relative to the load base. With base
                                 // 0x400000, segments at 0 (size 0x1000) and 0x3000 (size 0x800)
                                 // give the range 0x400000 to 0x403800, gaps included.
                                 const auto start = info->dlpi_addr + info->dlpi_phdr[i].p_vaddr;
                                 begin = std::min (begin, (std::uintptr_t) start);
                                 end = std::max (end, (std::uintptr_t) (start + info->dlpi_phdr[i].p_memsz));
                             }
                         hostBegin = begin;
                         hostEnd = end;
                         // A non-zero result ends the walk, so later objects, such as the
                         // libraries, cannot overwrite the range.
                         return 1; },
                     nullptr);
}

// The caller's address is passed in because each replacement must take it itself: taken here, it
// would point back into this program.
void countAllocation (const void* caller) noexcept
{
    if (watching && fromPlugin (caller))
        allocations.fetch_add (1, std::memory_order_relaxed);
}
#endif
} // namespace

#if MARLUNE_COUNT_LIBC_CALLS
// glibc lets a program stand in for its allocator by defining these around the __libc_ ones;
// the program exports them (see tests/CMakeLists.txt), so plug-in modules call them too.
extern "C"
{
    // glibc's own entry points; calling malloc or free by name from the replacements would
    // recurse.
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);

    void* malloc (size_t size)
    {
        countAllocation (__builtin_return_address (0));
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        countAllocation (__builtin_return_address (0));
        return __libc_calloc (count, size);
    }

    // Adds one allocation and no free, even when the block moves or shrinks.
    void* realloc (void* p, size_t size)
    {
        countAllocation (__builtin_return_address (0));
        return __libc_realloc (p, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        countAllocation (__builtin_return_address (0));
        return __libc_memalign (alignment, size);
    }

    void* memalign (size_t alignment, size_t size)
    {
        countAllocation (__builtin_return_address (0));
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        countAllocation (__builtin_return_address (0));
        // The alignment must be a power of two no smaller than a pointer: 24 & 23 is 16, so 24 is
        // refused, while 16 & 15 is 0. A refused request has already been counted, and *result is
        // left untouched.
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        auto* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *result = p;
        return 0;
    }

    // Freeing null releases nothing, so it is passed on uncounted.
    void free (void* p)
    {
        if (watching && p != nullptr && fromPlugin (__builtin_return_address (0)))
            frees.fetch_add (1, std::memory_order_relaxed);
        __libc_free (p);
    }

    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        using Lock = int (*) (pthread_mutex_t*);
        // RTLD_NEXT finds the definition after this program's, the real one; the plain name would
        // call this function again. The pointer is looked up once and kept.
        static const auto real = (Lock) dlsym (RTLD_NEXT, "pthread_mutex_lock");
        if (watching && fromPlugin (__builtin_return_address (0)))
            locks.fetch_add (1, std::memory_order_relaxed);
        return real (mutex);
    }

    // Attempts are counted, whether or not the mutex was free.
    int pthread_mutex_trylock (pthread_mutex_t* mutex)
    {
        using Lock = int (*) (pthread_mutex_t*);
        static const auto real = (Lock) dlsym (RTLD_NEXT, "pthread_mutex_trylock");
        if (watching && fromPlugin (__builtin_return_address (0)))
            locks.fetch_add (1, std::memory_order_relaxed);
        return real (mutex);
    }
}

// The program's operator new and delete stand in for the C++ library's in every module (they
// are exported too): a plug-in's new is then seen at its own call site.
void* operator new (std::size_t size)
{
    // Counted here and then sent straight to __libc_malloc. Going through malloc would show this
    // program as the caller and hide the plug-in's call.
    countAllocation (__builtin_return_address (0));
    // Zero bytes becomes one, as new must return a distinct, non-null pointer even for an empty
    // request.
    if (auto* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    countAllocation (__builtin_return_address (0));
    if (auto* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete (void* p) noexcept
{
    if (watching && p != nullptr && fromPlugin (__builtin_return_address (0)))
        frees.fetch_add (1, std::memory_order_relaxed);
    __libc_free (p);
}

void operator delete[] (void* p) noexcept
{
    if (watching && p != nullptr && fromPlugin (__builtin_return_address (0)))
        frees.fetch_add (1, std::memory_order_relaxed);
    __libc_free (p);
}

// The sized forms ignore the size, since __libc_free needs only the pointer. They must exist so
// that these deletes are counted at their own call site too.
void operator delete (void* p, std::size_t) noexcept
{
    if (watching && p != nullptr && fromPlugin (__builtin_return_address (0)))
        frees.fetch_add (1, std::memory_order_relaxed);
    __libc_free (p);
}

void operator delete[] (void* p, std::size_t) noexcept
{
    if (watching && p != nullptr && fromPlugin (__builtin_return_address (0)))
        frees.fetch_add (1, std::memory_order_relaxed);
    __libc_free (p);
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

void CallCounter::start (bool includeThisProgram) noexcept
{
#if MARLUNE_COUNT_LIBC_CALLS
    findHostCode();
#endif
    // Watching is switched on last, once the mode is set and the totals are zero, so nothing done
    // here is counted.
    countingThisProgram = includeThisProgram;
    allocations = frees = locks = 0;
    watching = true;
}

CallCounter::Counts CallCounter::stop() noexcept
{
    // Switched off before the totals are read, so nothing later on this thread adds to them.
    watching = false;
    return { allocations.load(), frees.load(), locks.load() };
}

// The calls come from this program's own code, so with false they should be left out, and with
// true they should show up. That checks the caller filter as well as the replacements.
CallCounter::Counts CallCounter::countKnownCalls (bool includeThisProgram)
{
    CallCounter counter;
    counter.start (includeThisProgram);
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
