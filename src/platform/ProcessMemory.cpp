#include "platform/ProcessMemory.h"

#include <cstdlib> // defines __GLIBC__ where it applies

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace torrivane {

namespace {

// Above the size of any allocation made every cycle, below the files' copies.
constexpr int mappedBlockThreshold = 128 * 1024;

} // namespace

void tuneProcessMemory() {
#if defined(__GLIBC__)
    // Setting the threshold also stops glibc from raising it after the first
    // large free, which would otherwise keep every later copy on the heap.
    ::mallopt(M_MMAP_THRESHOLD, mappedBlockThreshold);
#endif
}

void returnFreedMemory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

} // namespace torrivane
