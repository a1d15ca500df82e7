/*
 * Hands out slots in the document's system, staff and measure arrays, and builds a whole new track
 * on top of them. Systems and staves go through one shared routine that stores a finished record,
 * while a measure slot is only reserved and must be filled by the caller. Measures also grow by
 * their own path, because the undo stores hold addresses inside that array. Adding a track first
 * obtains all the memory and slots it needs, undoing them on failure, and only then changes the
 * score's lists.
 */
#include "score/StructureSlots.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/MeasureNumbering.h"
#include "score/MusicGlobals.h"
#include "score/Piste.h"
#include "score/StaffPlaces.h"
#include "framework/CUndoManager.h"

namespace {

// Grows a pointer array by `step` null slots or half its size, whichever is more (a layout of
// thousands of systems adds their staves one by one), copying slots `from`..max; false (array
// unchanged) when the count would leave 16 bits or memory is short.
template <class T> bool grow(T**& array, short& max, short step, short from)
{
    // The test uses the full step, so growth is refused near the limit even if a few slots would
    // still fit: 32750 + 20 is over 32766.
    if ((int32_t)max + step > kSlotLimit) return false;
    // With a step of 20, 30 slots become 50 and 100 become 150.
    const int32_t capacity = std::min<int32_t>(max + std::max<int32_t>(step, max / 2), kSlotLimit);
    // One element more than the capacity, since slot 0 is not counted; the parentheses null the
    // slots, which marks them free.
    T** bigger = new (std::nothrow) T*[(size_t)capacity + 1]();
    if (!bigger) return false;
    for (int i = from; i <= max; i++) bigger[i] = array[i];
    delete[] array;
    array = bigger;
    max = (short)capacity;
    return true;
}

// The first null slot of first..max, 0 when none.
template <class T> short first_free(T** array, short max, short first = 1)
{
    for (int i = std::max<short>(first, 1); i <= max; i++)
        if (!array[i]) return (short)i;
    return 0;
}

// Stores a new record in the first free slot of the array from slot `search` on, growing it
// when full (slots `from`..max are kept).
template <class T> short store_record(T**& array, short& tot, short& max, short from, T* record, short search = 1)
{
    // Takes ownership of the record: when it cannot be stored it is freed here, so callers have
    // nothing to release.
    if (!record) return 0;
    if (tot >= max && !grow(array, max, 20, from)) {
        std::free(record);
        return 0;
    }
    // Free slots below `search` are not seen, so a start set too high can fail although the array
    // has room.
    short slot = first_free(array, max, search);
    if (!slot) {
        std::free(record);
        return 0;
    }
    array[slot] = record;
    tot++;
    return slot;
}

// A copy of the first item of class T of the measure, or null.
template <class T> CDataObject* first_copy(CMeasure* m)
{
    for (int i = 1; m && i <= m->total(); i++)
        if (T* item = object_as<T>(m->get_item(i))) return item->duplicate();
    return nullptr;
}

// An empty measure standing under `model` (the first staff's measure of its column).
CMeasure* measure_under(Document* d, CMeasure* model)
{
    CMeasure* m = new CMeasure;
    if (model) {
        m->width = model->width;
        m->front = model->front;
        m->length = model->length;
        m->tot_beat = model->tot_beat;
        m->length_beat = model->length_beat;
        take_column_attributes(m, model);
    }
    // From here on the values are set with or without a model; without one, the fields above keep
    // what the constructor gave them.
    m->start_bar = m->end_bar = 1;
    m->id = d->next_meas_id++;
    m->change_mes_flags(0x73, 0);
    if (d->entete_mesure_automatique) {
        if (CDataObject* t = first_copy<CTimeSig>(model)) m->add(t);
        if (CDataObject* k = first_copy<CKeySig>(model)) m->add(k);
    }
    return m;
}

}  // namespace

short nouveau_systeme(Document* d, short n)
{
    return nouveau_systeme_depuis(d, n, 1);
}

short nouveau_systeme_depuis(Document* d, short n, short taken_below)
{
    // Copying starts at slot 0 for systems, so its pointer survives growth; staves pass 1 and
    // leave slot 0 null.
    return store_record(d->sys, d->tot_sys, d->max_sys, 0, nouveau_systeme_record(n), taken_below);
}

short nouvelle_portee(Document* d, short n)
{
    return nouvelle_portee_depuis(d, n, 1);
}

short nouvelle_portee_depuis(Document* d, short n, short taken_below)
{
    return store_record(d->por, d->tot_por, d->max_por, 1, nouveau_portee(n), taken_below);
}

int32_t grown_measure_capacity(int32_t capacity, int32_t limit)
{
    // 400 slots grow to 650, as half would be only 200; 1000 grow to 1500, and 32000 stop at the
    // limit.
    const int32_t grown = capacity + std::max<int32_t>(kMeasureGrowth, capacity / 2);
    return std::min(grown, limit);
}

short make_measure_space(Document* d)
{
    if (d->tot_mes < d->max_mes) return 1;
    const int32_t capacity = grown_measure_capacity(d->max_mes, kSlotLimit);
    // At the limit the capped result equals the present size, which means there is no room left.
    if (capacity <= d->max_mes) return 0;
    CMeasure** bigger = new (std::nothrow) CMeasure*[(size_t)capacity + 1]();
    if (!bigger) return 0;
    std::copy(d->mes + 1, d->mes + 1 + d->max_mes, bigger + 1);
    // The undo stores translate addresses from the old array to the new one, so this comes before
    // the old array is deleted.
    for (int k = 1; d->sub_doc && k <= d->tot_sub_doc; k++)
        if (d->sub_doc[k].undo)
            d->sub_doc[k].undo->move_object_locations((void**)d->mes + 1, (void**)bigger + 1, (size_t)d->max_mes);
    delete[] d->mes;
    d->mes = bigger;
    d->max_mes = (short)capacity;
    return 1;
}

short nouvelle_mesure(Document* d)
{
    if (!make_measure_space(d)) return 0;
    short slot = first_free(d->mes, d->max_mes);
    // The slot is still null here, so a second call before it is filled would return the same
    // index and count it twice.
    if (slot) d->tot_mes++;
    return slot;
}

void replace_object_location(Document* d, void** old_slot, void** new_slot)
{
    for (int k = 1; d->sub_doc && k <= d->tot_sub_doc; k++)
        if (d->sub_doc[k].undo) d->sub_doc[k].undo->replace_object_location(old_slot, new_slot);
}

short ajouter_piste_portee_midi(short* counter, short columns)
{
    Document* d = doc;
    Systeme* master = d && d->sys ? d->sys[1] : nullptr;
    // The margins keep the later sums within the limit: the highest n is 32756, and n + 10 is then
    // exactly 32766.
    if (!master || d->tot_piste >= kSlotLimit - 10 || d->tot_ins >= kSlotLimit - 6) return 0;
    Portee* first = master->tot_por >= 1 ? d->por[master->por[1]] : nullptr;
    // A master system without staves gives no columns, so the new staff starts with no measures.
    short available = first ? first->tot_mes : 0;
    if (columns > available) columns = available;
    if (columns < 0) columns = 0;
    const short n = (short)(d->tot_piste + 1);

    // Everything that can fail is had first, so that a failure leaves the score as it was.
    Piste** tracks = nullptr;
    if (d->max_piste < n && !(tracks = new (std::nothrow) Piste*[n + 5 + 1]())) return 0;
    Ins* instruments = nullptr;
    short ins_capacity = (short)((d->tot_ins > n ? d->tot_ins : n) + 6);
    if (d->max_ins < n && !(instruments = new (std::nothrow) Ins[ins_capacity + 1]())) {
        delete[] tracks;
        return 0;
    }
    Systeme* bigger_master = nullptr;
    if (master->max_por < master->tot_por + 1 && !(bigger_master = nouveau_systeme_record((short)(n + 10)))) {
        delete[] tracks;
        delete[] instruments;
        return 0;
    }
    // Pointers that were not needed are still null, and releasing null does nothing, so one
    // routine serves each later failure.
    auto give_back = [&]() {
        delete[] tracks;
        delete[] instruments;
        std::free(bigger_master);
    };
    short s = nouvelle_portee(d, (short)(columns + 10));
    if (!s) {
        give_back();
        return 0;
    }
    Portee* staff = d->por[s];
    // Kept so that a failure also gives back the measure ids used by the loop.
    const int32_t first_id = d->next_meas_id;
    for (int j = 1; j <= columns; j++) {
        short slot = nouvelle_mesure(d);
        if (!slot) {
            // `tot_mes` of the staff counts just the measures already filled in: a failure at
            // column 3 removes two. The staff is not yet in the master's list, so nothing there
            // needs undoing.
            for (int k = 1; k <= staff->tot_mes; k++) {
                delete d->mes[staff->mes[k]];
                d->mes[staff->mes[k]] = nullptr;
                d->tot_mes--;
            }
            std::free(staff);
            d->por[s] = nullptr;
            d->tot_por--;
            d->next_meas_id = first_id;
            give_back();
            return 0;
        }
        // The slot is filled at once, before the next reservation looks for a null one.
        d->mes[slot] = measure_under(d, mesure_maitre(d, j, 1));
        staff->mes[++staff->tot_mes] = slot;
    }

    // Now nothing can fail.
    if (tracks) {
        for (int t = 1; t < n; t++) tracks[t] = d->piste[t];
        delete[] d->piste;
        d->piste = tracks;
        d->max_piste = (short)(n + 5);
    }
    if (instruments) {
        for (int k = 1; k <= d->tot_ins; k++) instruments[k] = d->ins[k];
        delete[] d->ins;
        d->ins = instruments;
        d->max_ins = ins_capacity;
    }
    if (bigger_master) {
        bigger_master->tot_por = master->tot_por;
        for (int k = 1; k <= master->tot_por; k++) bigger_master->por[k] = master->por[k];
        std::free(master);
        // `master` must follow the replacement too, since the new staff is appended through it
        // below.
        d->sys[1] = master = bigger_master;
    }
    d->tot_piste = n;
    (*counter)++;
    // The instrument takes the track's number, not the next after `tot_ins`, which is why that
    // count rises only when n passes it.
    Ins& ins = d->ins[n];
    init_var_ins(&ins, n);
    ins.patch = ins.bank = -1;
    ins.groupe = 0;
    if (d->tot_ins < n) d->tot_ins = n;
    d->piste[n] = creer_piste(1000);
    master->por[++master->tot_por] = s;
    ins.dx = d->ins[1].dx;
    // With the instrument above at 150, this one stands at 225; the first instrument has none
    // above it and keeps its initial offset.
    if (n > 1) ins.dy = (short)(d->ins[n - 1].dy + kStaffPlaceStep);
    return 1;
}
