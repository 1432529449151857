#pragma once

// Advice to the system about large buffers (a file's text, a column's values): first
// touches of new memory are dear (a page fault a page), so such a buffer is asked for in huge
// pages where the system gives them and its pages are made present in one call rather than
// one fault per page as they are first written. A hint only; nothing happens for small
// buffers or where the system has no such calls.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

// Huge pages for the buffer and, with Populate, its pages made present.
void AdviseLargeBuffer(const void *Data, std::size_t Bytes, bool Populate = true);
// Makes a large buffer's pages present (the second half of AdviseLargeBuffer).
void PopulateLargeBuffer(const void *Data, std::size_t Bytes);

// A vector's allocator that leaves new elements unset (a resize writes nothing): a reader
// that has written numbers into a vector's room makes them its elements without writing them
// again, and a large buffer's pages are not all touched (and made present) at once.
template <class T> struct TUnsetAllocator : std::allocator<T> {
    template <class U> struct rebind {
        using other = TUnsetAllocator<U>;
    };
    TUnsetAllocator() = default;
    template <class U> TUnsetAllocator(const TUnsetAllocator<U> &) noexcept {}
    template <class U> void construct(U *Where) noexcept { ::new (static_cast<void *>(Where)) U; }
    template <class U, class... A> void construct(U *Where, A &&...Args)
    {
        ::new (static_cast<void *>(Where)) U(std::forward<A>(Args)...);
    }
};
