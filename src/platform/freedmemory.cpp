#include "platform/freedmemory.h"

#include "platform/thread.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qm {

void ReturnFreedMemory(std::size_t items) {
  if (items < kItemsWorthAThread)
    return;
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

} // namespace qm
