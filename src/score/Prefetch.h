#pragma once
// Asking the processor for an object's memory ahead of its use: a pass over thousands of
// measures, each an object of its own, otherwise waits on memory for every one.

#include <cstddef>

constexpr size_t kCacheLine = 64;
// How far ahead of its reading a pass over measures asks for one.
constexpr short kMeasuresAhead = 16;

// Every cache line of the object itself (not what it points to).
template <class T> void prefetch_object(const T* object)
{
    if (!object) return;
    for (size_t at = 0; at < sizeof(T); at += kCacheLine)
        __builtin_prefetch(reinterpret_cast<const char*>(object) + at);
}
