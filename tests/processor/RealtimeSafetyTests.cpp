#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <limits>
#include <mutex>
#include <new>
#include <pthread.h>

// This file replaces the global allocation functions and interposes malloc and
// the pthread lock calls for the whole test program. Every replacement forwards
// at once; it only counts, and only on a thread that has armed it. Sanitizers
// bring their own allocator and interceptors, so there the tests are skipped.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    #define HARKMERE_RT_PROBES 0
#elif defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
        #define HARKMERE_RT_PROBES 0
    #endif
#endif
#ifndef HARKMERE_RT_PROBES
    #define HARKMERE_RT_PROBES 1
#endif

namespace
{
thread_local bool armed = false;
thread_local long heapCalls = 0;
thread_local long lockCalls = 0;

struct Usage
{
    long heapCalls, lockCalls;
};

template <typename Fn>
Usage measure (Fn&& fn)
{
    heapCalls = lockCalls = 0;
    armed = true;
    fn();
    armed = false;
    return { heapCalls, lockCalls };
}
} // namespace

#if HARKMERE_RT_PROBES
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);

void* malloc (size_t size) noexcept
{
    heapCalls += armed;
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size) noexcept
{
    heapCalls += armed;
    return __libc_calloc (count, size);
}

void* realloc (void* p, size_t size) noexcept
{
    heapCalls += armed;
    return __libc_realloc (p, size);
}

void* aligned_alloc (size_t alignment, size_t size) noexcept
{
    heapCalls += armed;
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** out, size_t alignment, size_t size) noexcept
{
    heapCalls += armed;

    if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;

    *out = __libc_memalign (alignment, size);
    return *out != nullptr || size == 0 ? 0 : ENOMEM;
}

void free (void* p) noexcept
{
    heapCalls += armed && p != nullptr;
    __libc_free (p);
}
}

namespace
{
void* allocate (size_t size, size_t alignment = 0)
{
    heapCalls += armed;
    size = size == 0 ? 1 : size;
    return alignment > alignof (std::max_align_t) ? __libc_memalign (alignment, size) : __libc_malloc (size);
}

void* allocateOrThrow (size_t size, size_t alignment = 0)
{
    if (auto* p = allocate (size, alignment))
        return p;

    throw std::bad_alloc();
}

void release (void* p) noexcept
{
    heapCalls += armed && p != nullptr;
    __libc_free (p);
}

// Lock calls reach the C library through these; found once, lazily.
template <typename Fn>
Fn realFunction (std::atomic<Fn>& slot, const char* name)
{
    auto fn = slot.load (std::memory_order_relaxed);

    if (fn == nullptr)
    {
        fn = reinterpret_cast<Fn> (dlsym (RTLD_NEXT, name));
        slot.store (fn, std::memory_order_relaxed);
    }

    return fn;
}
} // namespace

void* operator new (size_t n) { return allocateOrThrow (n); }
void* operator new[] (size_t n) { return allocateOrThrow (n); }
void* operator new (size_t n, const std::nothrow_t&) noexcept { return allocate (n); }
void* operator new[] (size_t n, const std::nothrow_t&) noexcept { return allocate (n); }
void* operator new (size_t n, std::align_val_t a) { return allocateOrThrow (n, (size_t) a); }
void* operator new[] (size_t n, std::align_val_t a) { return allocateOrThrow (n, (size_t) a); }
void* operator new (size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return allocate (n, (size_t) a); }
void* operator new[] (size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return allocate (n, (size_t) a); }

void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, size_t) noexcept { release (p); }
void operator delete[] (void* p, size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }

#define HARKMERE_COUNTED_LOCK(name, type)                                       \
    extern "C" int name (type* lock) noexcept                                  \
    {                                                                          \
        static std::atomic<int (*) (type*)> real { nullptr };                   \
        lockCalls += armed;                                                    \
        return realFunction (real, #name) (lock);                              \
    }

HARKMERE_COUNTED_LOCK (pthread_mutex_lock, pthread_mutex_t)
HARKMERE_COUNTED_LOCK (pthread_mutex_trylock, pthread_mutex_t)
HARKMERE_COUNTED_LOCK (pthread_rwlock_rdlock, pthread_rwlock_t)
HARKMERE_COUNTED_LOCK (pthread_rwlock_wrlock, pthread_rwlock_t)
HARKMERE_COUNTED_LOCK (pthread_rwlock_tryrdlock, pthread_rwlock_t)
HARKMERE_COUNTED_LOCK (pthread_rwlock_trywrlock, pthread_rwlock_t)
HARKMERE_COUNTED_LOCK (pthread_spin_lock, pthread_spinlock_t)
HARKMERE_COUNTED_LOCK (pthread_spin_trylock, pthread_spinlock_t)
#undef HARKMERE_COUNTED_LOCK
#endif

namespace
{
void* volatile sink = nullptr;

#define HARKMERE_SKIP_WITHOUT_PROBES() \
    if (! HARKMERE_RT_PROBES)          \
    GTEST_SKIP() << "sanitizers replace the allocator and lock calls themselves"

// Without this, a probe that never fires would pass every test below.
TEST (RealtimeProbes, SeeAllocationsAndLocksOnlyWhileArmed)
{
    HARKMERE_SKIP_WITHOUT_PROBES();

    const auto usage = measure ([]
    {
        sink = new int (1);
        delete static_cast<int*> (sink);
        sink = std::malloc (16);
        std::free (sink);
        juce::HeapBlock<float> block (64);
        sink = block.get();

        std::mutex mutex;
        const std::lock_guard<std::mutex> guard (mutex);
        juce::CriticalSection section;
        const juce::ScopedLock scoped (section);
    });

    EXPECT_EQ (usage.heapCalls, 6);
    EXPECT_GE (usage.lockCalls, 2);

    sink = new int (2);
    delete static_cast<int*> (sink);
    EXPECT_EQ (heapCalls, usage.heapCalls);
}

struct Path
{
    const char* name;
    double sampleRate;
    int preparedBlock;
    void (*setUp) (HarkmereAudioProcessor&);
    // Runs unarmed before each block: what the message thread does meanwhile.
    void (*beforeBlock) (HarkmereAudioProcessor&, int blockIndex);
    bool sounds;
};

void play (HarkmereAudioProcessor& p, int waveform)
{
    p.waveformType.store (waveform);
    p.restartRequested.store (true);
    p.isPlaying.store (true);
}

void setGainDb (HarkmereAudioProcessor& p, float db)
{
    auto* gain = p.parameters.getParameter ("gain");
    gain->setValueNotifyingHost (gain->convertTo0to1 (db));
}

void nothing (HarkmereAudioProcessor&, int) {}

const Path paths[] {
    { "playing sine", 48000.0, 512, [] (auto& p) { play (p, 0); }, nothing, true },
    { "playing synthesized", 48000.0, 512, [] (auto& p) { play (p, 1); }, nothing, true },
    { "silent", 48000.0, 512, [] (auto& p) { p.isPlaying.store (false); }, nothing, false },
    { "invalid sample rate", 0.0, 512, [] (auto& p) { play (p, 0); }, nothing, false },
    { "invalid frequency", 48000.0, 512,
      [] (auto& p) { play (p, 1); p.currentFrequency.store (std::numeric_limits<double>::quiet_NaN()); },
      nothing, false },
    { "restart every block", 48000.0, 512, [] (auto& p) { play (p, 1); },
      [] (auto& p, int) { p.restartRequested.store (true); }, true },
    { "waveform change", 48000.0, 512, [] (auto& p) { play (p, 0); },
      [] (auto& p, int i) { p.waveformType.store (i % 2); }, true },
    { "gain change", 48000.0, 512, [] (auto& p) { play (p, 0); },
      [] (auto& p, int i) { setGainDb (p, i % 2 == 0 ? -3.0f : -20.0f); }, true },
    { "block larger than prepared", 48000.0, 64, [] (auto& p) { play (p, 1); }, nothing, true },
    { "mono layout", 48000.0, 512,
      [] (auto& p)
      {
          p.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } });
          play (p, 1);
      },
      nothing, true },
};

// Every path of processBlock, from the first call of a new processor on,
// with block sizes that include 0 and one far beyond the prepared size.
TEST (RealtimeSafety, ProcessBlockAllocatesNothingAndTakesNoLockInAnyPath)
{
    HARKMERE_SKIP_WITHOUT_PROBES();

    for (const auto& path : paths)
    {
        SCOPED_TRACE (path.name);

        HarkmereAudioProcessor processor;
        path.setUp (processor);
        processor.prepareToPlay (path.sampleRate, path.preparedBlock);

        const int channels = processor.getTotalNumOutputChannels();
        juce::AudioBuffer<float> buffer (channels, 4096);
        juce::MidiBuffer midi;
        float peak = 0.0f;

        int blockIndex = 0;
        for (int n : { 512, 1, 0, 333, 4096, 512 })
        {
            path.beforeBlock (processor, blockIndex++);
            buffer.setSize (channels, n, false, false, true);
            buffer.clear();

            const auto usage = measure ([&] { processor.processBlock (buffer, midi); });
            EXPECT_EQ (usage.heapCalls, 0) << n << " samples";
            EXPECT_EQ (usage.lockCalls, 0) << n << " samples";

            for (int ch = 0; ch < channels; ++ch)
                peak = std::max (peak, buffer.getMagnitude (ch, 0, n));
        }

        // The path was really taken: a tone where one plays, silence elsewhere.
        EXPECT_EQ (peak > 0.0f, path.sounds) << peak;
    }
}
} // namespace
