#pragma once
// The item list of a measure: pointers in slots 1 to total(), slot 0 a spare slot that holds
// nothing. A list of up to two items keeps them in the list itself: the many measures that hold
// a lone rest (the staves that wait while another plays), with the clef of a line's start or
// not, cost no storage of their own. A longer list takes storage for slots 0 to capacity(),
// which only grows; a slot beyond the list reads as null. The largest index is that of the
// library's arrays.
#include <cstdint>

class ItemSlots {
public:
    ItemSlots() = default;
    ItemSlots(const ItemSlots&) = delete;
    ItemSlots& operator=(const ItemSlots&) = delete;
    ~ItemSlots();

    short total() const { return total_; }
    // The largest index a list takes.
    static constexpr short most_items() { return kMostItems; }
    // The highest slot the list holds without taking more storage.
    short capacity() const { return room_; }
    // The item at 1 to total(), else null.
    intptr_t get(short i) const { return i >= 1 && i <= total_ ? slots_[i] : 0; }

    // Makes room for slots 0 to n; false when the storage cannot be had.
    bool reserve(short n);
    // Writes v at i (1 or more), raising the count to i when it was lower, the slots in
    // between null.
    void set(intptr_t v, short i);
    // Appends v; a full list (the largest index) changes nothing.
    void add(intptr_t v)
    {
        // A list with a free slot takes the item there, without making room.
        if (total_ < room_ && total_ < kMostItems) {
            slots_[++total_] = v;
            return;
        }
        add_with_room(v);
    }
    // Inserts v before item i (1 or more); i above the count appends.
    void insert(intptr_t v, short i);
    // Takes out item i (1 to total()) and moves the later ones down.
    void remove(short i);

private:
    static constexpr short kInlineRoom = 2;
    // The largest index, that of the library's arrays.
    static constexpr short kMostItems = 32767;

    // Appends v to a list whose slots are all taken.
    void add_with_room(intptr_t v);

    intptr_t inline_[kInlineRoom + 1] = {};
    // Slots 0 to room_: the list's own, or storage taken once it outgrows them. The list is
    // neither copied nor moved, so that it always points into the list itself or its storage.
    intptr_t* slots_ = inline_;
    short total_ = 0;
    short room_ = kInlineRoom;
};
