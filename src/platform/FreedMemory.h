#pragma once

namespace torrivane {

// Hands memory that was freed back to the system. The C library keeps what a
// large, short-lived structure (a buffer file parsed at start-up) left free
// for later use, which counts as the program's resident memory all day; where
// it can, this returns it. Costs a walk of the heap: for after such a step only.
void returnFreedMemoryToSystem();

} // namespace torrivane
