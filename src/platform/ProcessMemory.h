#pragma once

namespace torrivane {

// The program stays resident all day, so freed memory should go back to the
// system rather than wait in the allocator's free lists.

// Large blocks (the files' bytes, the buffers joined for a write) are mapped
// on their own and unmapped when freed, at a fixed threshold, so that a
// rewrite every few seconds does not leave its copy resident. Called once,
// first, by the program's entry.
void tuneProcessMemory();

// Hands whole free pages of the heap back to the system; for after a large
// one-off load, such as a stored buffer read at start-up.
void returnFreedMemory();

} // namespace torrivane
