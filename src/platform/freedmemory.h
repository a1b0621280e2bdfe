#pragma once

#include <cstddef>

namespace qm {

// Hands the heap's free pages back to the system once a step on `items` items has freed what it
// made. The C library keeps what a thread frees resident in that thread's arena, for that
// arena's later allocations only; the stages of a long listing run on different threads and
// each frees megabytes the next one, allocating elsewhere or in larger pieces, never reuses,
// so the process would grow by all of them at once. It walks every arena's free lists (about a
// millisecond after a listing of 100,000 entries), so steps on fewer items than a thread is
// worth leave it out.
void ReturnFreedMemory(std::size_t items);

} // namespace qm
