/*
 * Sets glibc's heap trim threshold high while a KeptHeapTop lives and back to the default size
 * afterwards; elsewhere it does nothing.
 */
#include "platform/HeapTop.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

namespace {

void give_back_above(size_t bytes)
{
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, (int)bytes);
#else
    (void)bytes;
#endif
}

}  // namespace

KeptHeapTop::KeptHeapTop()
{
    give_back_above(kKeptHeapTop);
}

KeptHeapTop::~KeptHeapTop()
{
    give_back_above(kGivenBackHeapTop);
}

}  // namespace platform
