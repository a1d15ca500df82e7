/*
 * Grows and edits a measure's 1-based item list, moving it from the inline slots to heap storage
 * when reserve needs more room. The other methods reserve before they fetch slots_, since reserve
 * may replace it.
 */
#include "score/ItemSlots.h"

#include <cstdlib>
#include <cstring>

#include "framework/Arrays.h"

static_assert(ItemSlots::most_items() == array_storage::largest_index, "the item list's largest index is the arrays'");

ItemSlots::~ItemSlots()
{
    if (slots_ != inline_) std::free(slots_);
}

bool ItemSlots::reserve(short n)
{
    if (n < 0) return false;
    if (n <= room_) return true;
    const size_t bytes = ((size_t)n + 1) * sizeof(intptr_t);
    auto* fresh = static_cast<intptr_t*>(std::malloc(bytes));
    if (!fresh) return false;
    const size_t kept = ((size_t)total_ + 1) * sizeof(intptr_t);
    std::memcpy(fresh, slots_, kept);
    std::memset(reinterpret_cast<char*>(fresh) + kept, 0, bytes - kept);
    // Freed only after the copy; a failed allocation returns earlier and leaves the list intact.
    // Room becomes exactly n, so appending past it one at a time reallocates on each call.
    if (slots_ != inline_) std::free(slots_);
    slots_ = fresh;
    room_ = n;
    return true;
}

void ItemSlots::set(intptr_t v, short i)
{
    if (i < 1 || !reserve(i)) return;
    intptr_t* s = slots_;
    for (short k = (short)(total_ + 1); k < i; k++) s[k] = 0;
    if (i > total_) total_ = i;
    s[i] = v;
}

void ItemSlots::add_with_room(intptr_t v)
{
    if (total_ < array_storage::largest_index) set(v, (short)(total_ + 1));
}

void ItemSlots::insert(intptr_t v, short i)
{
    if (i < 1) return;
    if (i > total_) {
        add(v);
        return;
    }
    if (total_ >= array_storage::largest_index || !reserve((short)(total_ + 1))) return;
    intptr_t* s = slots_;
    // Moves items i to total_ up by one: with 5 items and i = 3, three are moved.
    std::memmove(s + i + 1, s + i, ((size_t)total_ - (size_t)i + 1) * sizeof(intptr_t));
    s[i] = v;
    total_++;
}

void ItemSlots::remove(short i)
{
    if (i < 1 || i > total_) return;
    intptr_t* s = slots_;
    std::memmove(s + i, s + i + 1, ((size_t)total_ - (size_t)i) * sizeof(intptr_t));
    s[total_] = 0;
    total_--;
}
