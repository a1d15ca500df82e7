/*
 * Keeps recorded levels in top, counted from 1, with level as the index of the current one.
 * new_level merely marks a level as pending; the next add_obj creates it, after dropping the
 * levels above the current one, and then trims the oldest beyond undo_levels. Recording calls
 * first pass switched_off, which empties the list while undo_active is 0, whereas the relocating
 * calls and set_owner skip that test. Copies are made and freed through undo_hooks.
 */
#include "framework/CUndoManager.h"

#include <cstdint>

short undo_active = 0;
short undo_levels = 5;

namespace {
void* no_copy(void*, short, short, short)
{
    return nullptr;
}
void nothing_to_free(void*, short, short, short) {}
}  // namespace

UndoHooks default_undo_hooks()
{
    UndoHooks h{};
    h.duplicate_obj = no_copy;
    h.clean_obj = nothing_to_free;
    return h;
}
UndoHooks undo_hooks = default_undo_hooks();

CUndoOperation::CUndoOperation(short opid_, short actid_, void* owner_) : opid(opid_), actid(actid_), owner(owner_)
{
    uid = 33;
}

CUndoOperation::~CUndoOperation()
{
    // Index i names the same recording in all five arrays, so the copies must be released before
    // any array is cleared. The hook used is the one installed now, not the one that made the
    // copy.
    for (short i = 1; i <= loc_obj.total(); i++)
        clean_obj((void*)old_obj.get(i), typ_obj.get(i), spec_obj.get(i), size_obj.get(i));
    loc_obj.clear();
    old_obj.clear();
    typ_obj.clear();
    spec_obj.clear();
    size_obj.clear();
}

void* CUndoOperation::duplicate_obj(void* object, short typ, short spec, short size)
{
    return undo_hooks.duplicate_obj ? undo_hooks.duplicate_obj(object, typ, spec, size) : nullptr;
}

void CUndoOperation::clean_obj(void* copy, short typ, short spec, short size)
{
    if (undo_hooks.clean_obj) undo_hooks.clean_obj(copy, typ, spec, size);
}

short CUndoOperation::find(void** location) const
{
    for (short i = 1; i <= loc_obj.total(); i++)
        if ((void**)loc_obj.get(i) == location) return i;
    return 0;
}

CUndoManager::CUndoManager(void* owner_) : owner(owner_)
{
    uid = 34;
}

CUndoManager::~CUndoManager()
{
    while (top.total() > 0) delete_level(1);
    level = 0;
    next_level = 0;
}

// Leaves level alone; callers adjust it themselves, since removing an entry at or below the
// current one shifts its index.
void CUndoManager::delete_level(short i)
{
    delete (CUndoOperation*)top.remove(i);
}

bool CUndoManager::switched_off()
{
    if (undo_active) return false;
    if (top.total() > 0) {
        while (top.total() > 0) delete_level(1);
        level = 0;
        next_level = 0;
    }
    return true;
}

void CUndoManager::new_level(short opid, short actid)
{
    if (switched_off()) return;
    // Nothing is allocated yet, so an operation that records no object adds no level and leaves
    // the existing ones in place.
    next_level = 1;
    next_opid = opid;
    next_actid = actid;
}

void CUndoManager::set_operation(short opid, short actid)
{
    if (switched_off()) return;
    if (next_level) {
        next_opid = opid;
        next_actid = actid;
    } else if (has_current()) {
        get(level)->opid = opid;
        get(level)->actid = actid;
    }
}

void CUndoManager::set_operation_action(short actid)
{
    if (switched_off()) return;
    if (next_level)
        next_actid = actid;
    else if (has_current())
        get(level)->actid = actid;
}

void CUndoManager::add_obj(void** location, short typ, short spec, short size)
{
    if (switched_off()) return;
    // Levels above the current one are given up by the new recording.
    while (level >= 0 && top.total() > level) delete_level((short)(level + 1));
    if (next_level) {
        top.add((intptr_t) new CUndoOperation(next_opid, next_actid, owner));
        level++;
        // With undo_levels 5 and five levels held, the new one makes level 6; the oldest goes and
        // level returns to 5. With undo_levels 0 the new level itself is deleted, and the
        // has_current test below ends the call.
        while (level > undo_levels && top.total() > 0) {
            delete_level(1);
            level--;
        }
        next_level = 0;
    }
    if (!has_current()) return;
    CUndoOperation* op = get(level);
    // The first copy shows the object as it was before the operation; a second one could catch it
    // already changed.
    if (op->find(location)) return;
    // One entry goes into each of the five arrays, a null copy included, to keep their indexes in
    // step.
    op->loc_obj.add((intptr_t)location);
    op->old_obj.add((intptr_t)op->duplicate_obj(location ? *location : nullptr, typ, spec, size));
    op->typ_obj.add(typ);
    op->spec_obj.add(spec);
    op->size_obj.add(size);
}

void CUndoManager::remove_level()
{
    if (switched_off()) return;
    if (level < 1) return;
    if (level <= top.total()) delete_level(level);
    level--;
}

// Compares addresses without reading through them, so the old slot's memory may already be gone.
void CUndoManager::replace_object_location(void** old_slot, void** new_slot)
{
    for (short i = 1; i <= top.total(); i++) {
        CUndoOperation* op = get(i);
        for (short k = 1; k <= op->loc_obj.total(); k++)
            if ((void**)op->loc_obj.get(k) == old_slot) op->loc_obj.set((intptr_t)new_slot, k);
    }
}

void CUndoManager::move_object_locations(void** old_first, void** new_first, size_t count)
{
    const auto from = reinterpret_cast<uintptr_t>(old_first);
    const uintptr_t bytes = count * sizeof(void*);
    for (short i = 1; i <= top.total(); i++) {
        CUndoOperation* op = get(i);
        for (short k = 1; k <= op->loc_obj.total(); k++) {
            const auto at = static_cast<uintptr_t>(op->loc_obj.get(k));
            // With 8-byte pointers, from 0x1000 and count 4, bytes is 32: a location at 0x1010 is
            // 16 bytes in and becomes new_first + 2, while 0x1020 lies just past the end and
            // stays. Each location is rewritten at most once per call, so overlapping old and new
            // blocks cause no second move.
            if (at >= from && at - from < bytes)
                op->loc_obj.set((intptr_t)(new_first + (at - from) / sizeof(void*)), k);
        }
    }
}

void CUndoManager::set_owner(void* o)
{
    owner = o;
    // Levels took their own copy of owner when they were created, so they need updating too.
    for (short i = 1; i <= top.total(); i++) get(i)->owner = o;
}
