/*
 * Keeps the says in the order they were added, under keys counted up from 1 and not reused after a
 * removal.
 */
#include "framework/Motion.h"

#include <algorithm>

int Motion::add(Moving moving)
{
    const int key = next_key_++;
    says_.push_back({key, std::move(moving)});
    return key;
}

void Motion::remove(int key)
{
    says_.erase(std::remove_if(says_.begin(), says_.end(), [key](const Entry& e) { return e.key == key; }),
                says_.end());
}

bool Motion::moving() const
{
    bool any = false;
    for (const Entry& e : says_)
        if (e.moving && e.moving()) any = true;
    return any;
}
