#pragma once

namespace platform {

// Hands the memory that big work has freed back to the system a moment after the work ends, so a
// program that then sits idle all day doesn't keep the peak of its last import or render: the heap
// keeps freed pages of its own accord, above all in the worker threads' arenas. Any thread may call;
// calls that come close together are served by one return. Without an application object the memory
// is returned at once.
void returnFreedMemorySoon();

}  // namespace platform
