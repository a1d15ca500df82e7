#pragma once
// The top of the process's heap. Memory freed there goes back to the system as soon as more
// than a little lies free, and is asked for again, a page fault a page, by the next allocation
// that needs it. A job that allocates and frees the same large working buffers for every unit
// of its work (a printed page's drawing, its compression and its writing) would give them back
// and take them again each time, a cost that grows with what the heap holds below them; while
// a `KeptHeapTop` lives, the freed top stays with the process, up to `kKeptHeapTop` bytes.
// The system's own allocator only; another (a sanitizer's) is left as it is.

#include <cstddef>

namespace platform {

constexpr size_t kKeptHeapTop = 32u << 20;
// What the heap gives back otherwise: the allocator's default threshold.
constexpr size_t kGivenBackHeapTop = 128u << 10;

class KeptHeapTop {
public:
    KeptHeapTop();
    ~KeptHeapTop();
    KeptHeapTop(const KeptHeapTop&) = delete;
    KeptHeapTop& operator=(const KeptHeapTop&) = delete;
};

}  // namespace platform
