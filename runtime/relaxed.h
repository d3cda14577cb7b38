// Values that one thread writes while another reads them: the audio thread's
// counters and results that the editor's paint shows, the sliders that
// parameter, state and audio threads all touch, the host facts.
//
// Each is read and written as a relaxed atomic: no lock, no ordering, and on
// x86 the very instructions a plain access compiles to, but no data race in
// the language's sense, so the compiler may not tear, cache or invent
// accesses. Nothing here orders one value against another: each reader sees
// some recent value of each, which is all a screen or a counter needs.
// A read-modify-write (+=) is a load then a store, not one atomic step: when
// two threads count into the same value at once one count may be lost,
// never the value torn.
#pragma once

#include <type_traits>

template <typename T>
class Relaxed {
    static_assert(std::is_trivially_copyable_v<T>, "atomic access needs a plain value");

public:
    constexpr Relaxed(T initial = T()) noexcept : value(initial) {}
    Relaxed(const Relaxed& other) noexcept : value(other.load()) {}
    Relaxed& operator=(const Relaxed& other) noexcept {
        store(other.load());
        return *this;
    }
    Relaxed& operator=(T v) noexcept {
        store(v);
        return *this;
    }
    operator T() const noexcept { return load(); }

    T load() const noexcept {
        T out;
        __atomic_load(&value, &out, __ATOMIC_RELAXED);
        return out;
    }
    void store(T v) noexcept { __atomic_store(&value, &v, __ATOMIC_RELAXED); }
    Relaxed& operator+=(T amount) noexcept {
        store(load() + amount);
        return *this;
    }

private:
    // Aligned to its size so that the access is one instruction on every
    // build (a double on x86 is otherwise only 4-aligned in some layouts).
    alignas(sizeof(T)) T value;
};

static_assert(sizeof(Relaxed<double>) == sizeof(double), "same layout as the plain value");

// The same access for a plain variable the runtime does not own (a script
// variable bound to a slider).
template <typename T>
inline T relaxedLoad(const T& variable) noexcept {
    T out;
    __atomic_load(&variable, &out, __ATOMIC_RELAXED);
    return out;
}
template <typename T>
inline void relaxedStore(T& variable, T v) noexcept {
    __atomic_store(&variable, &v, __ATOMIC_RELAXED);
}
