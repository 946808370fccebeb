#pragma once

namespace platform {

// Hands the memory that big work has freed back to the system a moment after the work ends, so a
// program that then sits idle all day doesn't keep the peak of its last import or render: the heap
// keeps freed pages of its own accord. Any thread may call; calls that come close together are served
// by one return. Without an application object the memory is returned at once.
void returnFreedMemorySoon();

// Has every thread allocate from the one heap whose freed memory that return hands back whole. The
// heaps the C library otherwise gives worker threads keep their free top, tens of megabytes once large
// blocks have come and gone, so what a read or an import on a pool freed would stay with the program.
// Call first thing in main, before any thread starts.
void allocateFromOneHeap();

}  // namespace platform
