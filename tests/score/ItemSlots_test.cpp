// A measure's item list against a plain vector doing the same edits: the list keeps two items
// in its own slots and moves to storage of its own from the third on, and no edit may lose,
// repeat or misplace an item on the way there or back.
#include "score/ItemSlots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Arrays.h"

namespace {

// One edit: 'a' add v, 'i' insert v before at, 's' set v at, 'r' remove at, 'R' reserve at.
struct Edit {
    char op;
    // Positions count from 1. For 'R' this is the capacity asked for, and 'a' ignores it.
    short at;
    intptr_t v;
};

// States the rules the list must follow, using a vector that counts from 0. Reserving falls to the
// default branch, as it may not change any content.
void apply(std::vector<intptr_t>& model, const Edit& e)
{
    const size_t n = model.size();
    switch (e.op) {
    case 'a': model.push_back(e.v); break;
    case 'i':
        // A position below 1 is ignored, while one past the end appends: inserting 9 at 5 into a
        // list holding only 7 gives 7, 9.
        if (e.at < 1) break;
        if ((size_t)e.at > n)
            model.push_back(e.v);
        else
            model.insert(model.begin() + (e.at - 1), e.v);
        break;
    case 's':
        if (e.at < 1) break;
        // The gap is filled with nulls, so setting 9 at position 4 of an empty list gives 0, 0, 0,
        // 9.
        if ((size_t)e.at > n) model.resize((size_t)e.at, 0);
        model[(size_t)e.at - 1] = e.v;
        break;
    case 'r':
        // Removing outside the list leaves it as it was; the check also keeps erase from getting
        // an invalid iterator.
        if (e.at >= 1 && (size_t)e.at <= n) model.erase(model.begin() + (e.at - 1));
        break;
    default: break;
    }
}

// The list takes the item first and the position second, the reverse of the order in Edit.
void apply(ItemSlots& list, const Edit& e)
{
    switch (e.op) {
    case 'a': list.add(e.v); break;
    case 'i': list.insert(e.v, e.at); break;
    case 's': list.set(e.v, e.at); break;
    case 'r': list.remove(e.at); break;
    case 'R': list.reserve(e.at); break;
    default: break;
    }
}

// Reads from slot 0 to one past the end, both of which must give 0, so an item written outside the
// list's range shows up in the text.
std::string contents(const ItemSlots& list)
{
    std::string s;
    for (short i = 0; i <= list.total() + 1; i++) s += std::to_string(list.get(i)) + " ";
    return s;
}

std::string contents(const std::vector<intptr_t>& model)
{
    std::string s = "0 ";  // the spare slot
    for (intptr_t v : model) s += std::to_string(v) + " ";
    return s + "0 ";  // past the end
}

TEST(ItemSlots, EditsMatchAVector)
{
    struct Case {
        const char* name;
        std::vector<Edit> edits;
    };
    const std::vector<Case> cases = {
        {"one item stays in the list", {{'a', 0, 7}}},
        {"two items stay in the list", {{'a', 0, 7}, {'a', 0, 8}}},
        {"a third item moves all to storage", {{'a', 0, 7}, {'a', 0, 8}, {'a', 0, 9}}},
        {"insert between two kept items", {{'a', 0, 7}, {'a', 0, 8}, {'i', 2, 9}}},
        {"insert before the lone item", {{'a', 0, 7}, {'i', 1, 6}}},
        {"insert past the end appends", {{'a', 0, 7}, {'i', 5, 9}}},
        {"insert into an empty list", {{'i', 1, 3}}},
        {"insert at zero does nothing", {{'a', 0, 7}, {'i', 0, 3}}},
        {"remove the lone item", {{'a', 0, 7}, {'r', 1, 0}}},
        {"remove then add again", {{'a', 0, 7}, {'r', 1, 0}, {'a', 0, 5}}},
        {"remove out of range", {{'a', 0, 7}, {'r', 2, 0}, {'r', 0, 0}}},
        {"remove from the middle", {{'a', 0, 1}, {'a', 0, 2}, {'a', 0, 3}, {'r', 2, 0}}},
        {"set beyond the end leaves nulls", {{'s', 4, 9}}},
        {"set the first slot of an empty list", {{'s', 1, 9}}},
        {"set over an item", {{'a', 0, 1}, {'a', 0, 2}, {'s', 1, 5}}},
        {"reserve first then add", {{'R', 10, 0}, {'a', 0, 1}, {'a', 0, 2}}},
        {"storage kept after the list shrinks to one",
         {{'a', 0, 1}, {'a', 0, 2}, {'r', 1, 0}, {'a', 0, 3}, {'i', 1, 4}}},
        {"many inserts at the front",
         {{'i', 1, 1}, {'i', 1, 2}, {'i', 1, 3}, {'i', 1, 4}, {'i', 1, 5}, {'i', 1, 6}, {'i', 1, 7}}},
    };
    // Each case starts from an empty list and is compared once all its edits are done, so a case
    // has to end in the state it is about.
    for (const Case& c : cases) {
        ItemSlots list;
        std::vector<intptr_t> model;
        for (const Edit& e : c.edits) {
            apply(list, e);
            apply(model, e);
        }
        EXPECT_EQ(list.total(), (short)model.size()) << c.name;
        EXPECT_EQ(contents(list), contents(model)) << c.name;
    }
}

TEST(ItemSlots, TwoItemsTakeNoStorageAndMoreGrowOnlyAsAsked)
{
    ItemSlots list;
    EXPECT_EQ(list.capacity(), 2);
    list.add(11);
    list.add(12);
    EXPECT_EQ(list.capacity(), 2);
    EXPECT_EQ(list.get(2), 12);
    list.add(13);
    // The third item takes storage for exactly 3, without spare room; callers that expect many
    // items should reserve first.
    EXPECT_EQ(list.capacity(), 3);
    ASSERT_TRUE(list.reserve(6));
    EXPECT_EQ(list.capacity(), 6);
    ASSERT_TRUE(list.reserve(3));  // storage never shrinks
    EXPECT_EQ(list.capacity(), 6);
    // A negative size is refused and, as the next check shows, the items stay in place.
    EXPECT_FALSE(list.reserve(-1));
    EXPECT_EQ(contents(list), "0 11 12 13 0 ");
}

TEST(ItemSlots, AFullListRefusesMore)
{
    ItemSlots list;
    // Reserving the full size first spares the loop from growing the storage along the way.
    ASSERT_TRUE(list.reserve(array_storage::largest_index));
    // An int can step past largest_index and end the loop even if that is the highest value a
    // short holds. Each item equals its position, so a shifted one is seen.
    for (int i = 1; i <= array_storage::largest_index; i++) list.add(i);
    ASSERT_EQ(list.total(), array_storage::largest_index);
    list.add(-1);
    // An insert at the front would push every item up by one. The first and last items are checked
    // below to show that the refusal came before anything moved.
    list.insert(-1, 1);
    EXPECT_EQ(list.total(), array_storage::largest_index);
    EXPECT_EQ(list.get(1), 1);
    EXPECT_EQ(list.get(array_storage::largest_index), array_storage::largest_index);
}

}  // namespace
