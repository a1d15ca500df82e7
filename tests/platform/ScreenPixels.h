#pragma once
// The pixels of a screen as a test reads them: 0xRRGGBB values, row by row, in a vector whose
// new elements are left as they come. A look at a 1024 x 768 screen fills every pixel of it, and
// a test looks many times a second: clearing them first would write the whole screen twice.

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// An allocator that leaves an element made without a value as it comes (a plain number is not
// cleared), and makes every other one as the standard allocator does.
template <class T> struct LeftAsComes : std::allocator<T> {
    template <class U> struct rebind {
        using other = LeftAsComes<U>;
    };
    LeftAsComes() = default;
    template <class U> LeftAsComes(const LeftAsComes<U>&) noexcept {}
    template <class U> void construct(U* at) noexcept(std::is_nothrow_default_constructible<U>::value)
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args> void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

using ScreenPixels = std::vector<uint32_t, LeftAsComes<uint32_t>>;
