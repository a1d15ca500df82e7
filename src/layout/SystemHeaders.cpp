#include "layout/SystemHeaders.h"
#include "score/MusicClasses.h"

#include <algorithm>
#include <vector>

#include "framework/CUndoManager.h"
#include "layout/KeyClefConsistency.h"
#include "layout/UtilitairesPartition.h"
#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/MusicGlobals.h"
#include "framework/Arrays.h"
#include "score/SymbolDefinitions.h"
#include "score/ToolsManager.h"
#include "score/Signatures.h"

namespace {

constexpr short NONE = 10000;
constexpr short kBarToClef = 2;  // from the bar line to a clef opening a measure, before its spacing

// What one master staff brings to the column being worked on.
struct StaffState {
    short clef = 0;  // clef in force, 0 when none is needed
    CKeySig* key = nullptr;  // key in force (an item of an earlier measure), or null
    CTimeSig* time = nullptr;  // time in force, or null
    short cw = 0, kw = 0, tw = 0;
    CClef* start_clef = nullptr;  // the clef that opens the measure
    short old_front = 0;
    bool own_time = false;
    bool in_system = false;
    // What is in force at the start of the column being handled, as the lookups give it.
    short clef_at = 1;
    CKeySig* key_at = nullptr;
    CTimeSig* time_at = nullptr;
    short opening_clef = 1;  // in force at the start of the line
    const Portee* master = nullptr;  // the master staff, found once
    CMeasure* here = nullptr;  // its measure in the column being worked on
    CMeasure* before = nullptr;  // and in the column before it
};

// A key signature without accidentals (all cancelled) takes no room.
short key_width(CKeySig* k)
{
    return k->total() > 0 ? get_armure_width(k) : 0;
}

// Key k in force as a line opens on it: its own accidentals, without the naturals that cancelled
// the key before it where it changed; null when that leaves nothing to draw (C major, A minor,
// however many naturals they showed at the change), a line then opening on nothing of it.
CKeySig* opening_key(CKeySig* k)
{
    if (!k) return nullptr;
    CKeySig* copy = static_cast<CKeySig*>(k->duplicate());
    supprimer_becarres(copy);
    if (copy->total() > 0) return copy;
    delete copy;
    return nullptr;
}

// The width a line's opening gives key k in force: that of opening_key, 0 when it draws nothing.
short opening_key_width(CKeySig* k)
{
    CKeySig* shown = opening_key(k);
    const short width = shown ? key_width(shown) : (short)0;
    delete shown;
    return width;
}

// The room a measure's own key inside a line takes when it draws the same accidentals as the key
// in force and changes its mode alone (E minor after G major, A minor after C major): it stays,
// so that the mode is kept, and shows its accidentals again, without the naturals of a change;
// none (C major, A minor) take no room.
short mode_change_width(CKeySig* key, const CMeasure* m, short d2)
{
    supprimer_becarres(key);
    return key->total() > 0 && !(m->meas & 0x0400) ? (short)(key_width(key) + d2) : (short)0;
}

// The room a key change inside a line keeps after the bar line when no clef comes between them
// (`wc` the clef room of its column, `wk` the key room): the gap a clef opening a line has
// after its bar line, taken before the key, whose first accidental would touch it otherwise.
short bar_to_key(short wc, short wk)
{
    return wc == 0 && wk > 0 ? kBarToClef : (short)0;
}

short bar_allowance(short start_bar)
{
    switch (start_bar) {
    case 1: return 0;
    case 4: return 5;
    case 5: return 8;
    default: return start_bar;
    }
}

void pump()
{
    if (doc->joue) jouer_temps_reel();
}

short slot_at(short ma, short pa)
{
    Portee* p = doc->por[doc->sys[1]->por[pa]];
    return (p && ma >= 1 && ma <= p->tot_mes) ? p->mes[ma] : 0;
}

// What an open pass carries from one line to the next, per master staff.
struct Carried {
    // In force at the start of the previous line's last column.
    short clef_at = 1;
    CKeySig* key_at = nullptr;
    CTimeSig* time_at = nullptr;
    bool checked = false;  // the key and clef check has reached the staff in this pass
    short check_clef = 1;  // the check's clef after the previous line's last column
};

struct PassState {
    Document* document = nullptr;
    short next = 0;  // the column the next line opens with; 0 before the first line
    bool broken = false;
    std::vector<Carried> staff;  // indexed by master staff
};

PassState* open_pass = nullptr;

// The open pass when the line at column ma continues it, else null; a line of the pass's
// document that breaks its order ends the pass's help.
PassState* continuing_pass(short ma, short staves)
{
    PassState* run = open_pass;
    if (!run || run->broken) return nullptr;
    if (run->next == 0 && run->staff.empty()) {
        run->document = doc;
        run->staff.resize(staves + 1);
    }
    if (run->document != doc) return nullptr;  // another document's lines leave the pass be
    if ((short)run->staff.size() != staves + 1 || (run->next != 0 && run->next != ma)) {
        run->broken = true;
        return nullptr;
    }
    return run;
}

// Where measure m stands when it is expected in column c: one column searched instead of the
// score, master staff `likely` first (a system's staff j most often shows master staff j; a
// measure stands in one place only).
void locate_in_column(short m, short c, short likely, short* ma, short* pa)
{
    if (m != 0 && likely >= 1 && likely <= doc->sys[1]->tot_por && slot_at(c, likely) == m) {
        *ma = c;
        *pa = likely;
        return;
    }
    for (short p = 1; p <= doc->sys[1]->tot_por; p++)
        if (slot_at(c, p) == m) {
            *ma = c;
            *pa = p;
            return;
        }
    localiser_mesure(m, ma, pa);
}

void record(CUndoManager* undo, short ma, short pa)
{
    if (!undo) return;  // a pass without undo looks no measure up for it
    if (short m = slot_at(ma, pa)) undo->add_obj((void**)&doc->mes[m], 2, 0, 0);
}

void drop(CMeasure* m, short& i)
{
    CDataObject* o = m->get_item(i);
    m->remove(i);
    delete o;
    i--;
}

Portee* header_system_staff(short s, short j)
{
    return doc->por[doc->sys[s]->por[j]];
}

// Moves every item that follows the music by dx; beam ends by dx scaled by sx.
void shift_music(CDataObject* o, short dx, float sx)
{
    if (CNote* n = object_as<CNote>(o))
        n->x = (short)(n->x + dx);
    else if (CRest* r = object_as<CRest>(o))
        r->x = (short)(r->x + dx);
    else if (CNolet* t = object_as<CNolet>(o))
        t->x = (short)(t->x + dx);
    else if (CLyrics* l = object_as<CLyrics>(o))
        l->x = (short)(l->x + dx);
    else if (CTextBloc* tb = object_as<CTextBloc>(o))
        tb->x = (short)(tb->x + dx);
    else if (CChordUse* cu = object_as<CChordUse>(o))
        cu->x = (short)(cu->x + dx);
    else if (CClef* c = object_as<CClef>(o)) {
        if (c->type != 1) c->x = (short)(c->x + dx);
    } else if (CBeams* b = object_as<CBeams>(o)) {
        for (short j = 1; j <= b->x1.total(); j++) b->x1.set((short)(b->x1.get(j) + dx * sx), j);
        for (short j = 1; j <= b->x2.total(); j++) b->x2.set((short)(b->x2.get(j) + dx * sx), j);
    } else if (CSymbol* sym = object_as<CSymbol>(o)) {
        if (Definition* def = pal ? pal->get_definition(sym->tool_id) : nullptr)
            sym->set_local_param(1, (short)(sym->get_local_param(def, 1) + dx));
    }
}

// Moves the accidentals of k so that the first one stands at `at`.
void place_key(CKeySig* k, short at)
{
    short least = NONE;
    for (short j = 1; j <= k->total(); j++)
        if (k->x.get(j) < least) least = k->x.get(j);
    if (least == NONE) return;
    for (short j = 1; j <= k->total(); j++) k->x.set((short)(k->x.get(j) + at - least), j);
}

// Walks the items of one measure: the first clef of type 1 opens it, others go; key and time
// signatures are left to `key_sig` and `time_sig`. Returns the smallest note or rest x.
template <class KeyFn, class TimeFn> short survey(CMeasure* m, StaffState& st, KeyFn key_sig, TimeFn time_sig)
{
    short least = NONE;
    st.start_clef = nullptr;
    if (rests_alone(m->makeup())) {
        for (short i = 1; i <= m->total(); i++) least = std::min(least, static_cast<CRest*>(m->get_item(i))->x);
        return least;
    }
    for (short i = 1; i <= m->total(); i++) {
        CDataObject* o = m->get_item(i);
        if (CNote* n = object_as<CNote>(o)) {
            if (n->x < least) least = n->x;
        } else if (CRest* r = object_as<CRest>(o)) {
            if (r->x < least) least = r->x;
        } else if (CClef* c = object_as<CClef>(o)) {
            if (c->type != 1) continue;
            if (!st.start_clef && c->x < NONE)
                st.start_clef = c;
            else
                drop(m, i);
        } else if (CKeySig* k = object_as<CKeySig>(o)) {
            if (!(k->flags & 0x0001) && key_sig(k)) drop(m, i);
        } else if (CTimeSig* t = object_as<CTimeSig>(o)) {
            if (!(t->flags & 0x0002)) time_sig(t);
        }
    }
    return least;
}

// Time width of a measure's own time signature: 0 when it only repeats the time in force.
short own_time_width(CMeasure* m, CTimeSig* t, CTimeSig* in_force)
{
    if (m->meas & 0x4000) return 0;
    if (temps_egaux(t, in_force) && !(m->meas & 0x8000)) return 0;
    return (short)(get_temps_width(t) + doc->dist_entete_3);
}

// Places the items of a measure after its header widths are known. `at` gives the unscaled
// header positions, which `scale` turns into item positions; keep_times keeps own time
// signatures that repeat the time in force.
void place_items(CMeasure* m, StaffState& st, short shift, short b, short wc, short wk, float scale, float sx,
                 bool first_column, bool keep_times)
{
    if (rests_alone(m->makeup())) {
        for (short i = 1; i <= m->total(); i++) {
            CRest* r = static_cast<CRest*>(m->get_item(i));
            r->x = (short)(r->x + shift);
        }
        m->extended = 0;
        return;
    }
    for (short i = 1; i <= m->total(); i++) {
        CDataObject* o = m->get_item(i);
        if (CClef* c = object_as<CClef>(o); c && c->type == 1) {
            if (first_column || c == st.start_clef) {
                c->x = (short)((b + kBarToClef + doc->dist_entete_1) * scale);
                st.clef = c->id;
            }
        } else if (CKeySig* k = object_as<CKeySig>(o)) {
            if (k->flags & 0x0001) {
                drop(m, i);
                continue;
            }
            place_key(k, (short)((wc + b + doc->dist_entete_2) * scale));
            st.key = k;
        } else if (CTimeSig* t = object_as<CTimeSig>(o)) {
            if (t->flags & 0x0002) {
                drop(m, i);
                continue;
            }
            t->x = (short)((st.tw / 2 + b + wc + wk + doc->dist_entete_3) * scale);
            if (!st.time || !temps_egaux(st.time, t) || (m->meas & 0x8000))
                st.time = t;
            else if (!keep_times)
                drop(m, i);
        } else if (!object_as<CRepeat>(o) && !object_as<CLibUse>(o)) {
            shift_music(o, shift, sx);
        }
    }
    m->extended = 0;
}

float header_staff_scale()
{
    float scale = 1.0f;
    for (short i = 1; i <= doc->sys[1]->tot_por; i++)
        if (doc->ins && i <= doc->tot_ins && doc->ins[i].staff_size / 100.0f > scale)
            scale = doc->ins[i].staff_size / 100.0f;
    return scale;
}

void move_caret(short ma, short pa, short shift)
{
    if (doc->curseur && doc->curseur_ma == ma && doc->curseur_pa == pa)
        doc->curseur_x = (short)(doc->curseur_x + shift);
}

// Where a staff's line ends, for the courtesy signatures: the column c of its last measure
// `last` on master staff pa, and the measure that follows it there.
struct LineEnd {
    enum State : char { Unknown, Skip, Stop, Found };
    State state = Unknown;
    short c = 0, pa = 0;
    CMeasure* last = nullptr;
    CMeasure* next = nullptr;
};

// The end of staff j of system s (Stop: the line ends the score, and the pass with it).
LineEnd line_end(short s, short j, bool at, short last_column, short columns)
{
    LineEnd w;
    w.state = LineEnd::Skip;
    Portee* staff = header_system_staff(s, j);
    if (!staff || staff->tot_mes < 1) return w;
    short last = staff->mes[staff->tot_mes];
    if (at)
        locate_in_column(last, last_column, j, &w.c, &w.pa);
    else
        localiser_mesure(last, &w.c, &w.pa);
    if (w.c >= columns) {
        w.state = LineEnd::Stop;
        return w;
    }
    w.last = doc->mes[last];
    w.next = mesure_maitre(doc, (short)(w.c + 1), w.pa);
    if (w.last && w.next) w.state = LineEnd::Found;
    return w;
}

// Courtesy key and time signatures at the end of system s; returns the largest `extended`.
// `at` (indexed by master staff), when given, holds what is in force at the start of the
// system's last column, which is laid out: what follows it is then found in one step; the
// system then ends in column last_column. Each staff's end is found once for both kinds, and
// what is in force after it is looked up only when the next measure holds a signature of the
// kind.
short courtesy_signatures(short s, const std::vector<StaffState>* at, short last_column)
{
    short columns = nombre_colonnes();
    short widest = 0;
    std::vector<LineEnd> ends((size_t)doc->sys[s]->tot_por + 1);
    for (short pass = 0; pass < 2; pass++) {
        bool keys = pass == 0;
        if (keys ? !doc->ksig_end : !doc->tsig_end) continue;
        short e = widest;
        for (short j = 1; j <= doc->sys[s]->tot_por; j++) {
            LineEnd& end = ends[(size_t)j];
            if (end.state == LineEnd::Unknown) end = line_end(s, j, at != nullptr, last_column, columns);
            if (end.state == LineEnd::Stop) break;
            if (end.state == LineEnd::Skip) continue;
            const short c = end.c, pa = end.pa;
            CMeasure* l = end.last;
            CMeasure* next = end.next;
            // Without a signature of the kind in the next measure there is nothing to announce.
            if (next->count_of(keys ? KIND_KEYSIG : KIND_TIMESIG) == 0) continue;
            short clef = 1;
            CKeySig* key_next = nullptr;
            CTimeSig* time_next = nullptr;
            if (at && pa < (short)at->size()) {
                const StaffState& a = (*at)[pa];
                clef = a.clef_at, key_next = a.key_at, time_next = a.time_at;
                en_vigueur_suivante(c, pa, &clef, &key_next, &time_next);
            } else {
                key_next = keys ? get_armure_start((short)(c + 1), pa) : nullptr;
                time_next = keys ? nullptr : get_mesure_start((short)(c + 1), pa);
            }
            if (keys) {
                CKeySig* in_force = key_next;
                if (!in_force) continue;
                for (short i = 1; i <= next->total(); i++) {
                    CKeySig* k = next->get_keysig_item(i);
                    if (!k || (k->flags & 0x0001) || armures_egales(k, in_force)) continue;
                    CKeySig* copy = static_cast<CKeySig*>(k->duplicate());
                    ajouter_becarres(copy, in_force);
                    copy->flags |= 0x0001;
                    place_key(copy, (short)(l->width + doc->dist_entete_2));
                    l->add(copy);
                    l->extended = (short)(key_width(copy) + doc->dist_entete_2);
                    if (l->extended > widest) widest = l->extended;
                    break;
                }
            } else {
                CTimeSig* in_force = time_next;
                if (!in_force) continue;
                for (short i = 1; i <= next->total(); i++) {
                    CTimeSig* t = next->get_timesig_item(i);
                    if (!t || (t->flags & 0x0002) || temps_egaux(t, in_force)) continue;
                    CTimeSig* copy = static_cast<CTimeSig*>(t->duplicate());
                    copy->flags |= 0x0002;
                    short w = get_temps_width(copy);
                    copy->x = (short)(w / 2 + e + l->width + doc->dist_entete_3);
                    l->add(copy);
                    l->extended = (short)(l->extended + w + doc->dist_entete_3 + doc->dist_entete_4);
                    if (l->extended > widest) widest = l->extended;
                    break;
                }
            }
        }
    }
    return widest;
}

// One system being given its header: what the call asks for and what every phase reads.
struct SystemJob {
    short s = 0;
    short ma = 0;  // the column of the system's first measures
    float sx = 1.0f;
    CUndoManager* undo = nullptr;
    bool lookup = false;  // the later columns are read from where their measures stand
    Systeme* sys = nullptr;
    Portee* lead = nullptr;  // the system's first staff, whose measures give its columns
    short staves = 0;  // staves of the master system
    short count = 0;  // measures of the lead staff
    short columns = 0;
    short last_column = 0;  // 0 when the columns are looked up
    PassState* run = nullptr;  // the open pass this line continues, or null
    float scale = 1.0f;
    short d1 = 0, d2 = 0, d3 = 0, d4 = 0;
    std::vector<StaffState> st;  // indexed by master staff
};

// The room a column's header takes: the widest clef, key and time of its staves and the
// bar line's allowance.
struct ColumnRoom {
    short wc = 0, wk = 0, wt = 0;
    short b = 0;
};

// Automatic headers off: every measure of system s only gets `front` 0.
void clear_fronts(short s, CUndoManager* undo)
{
    Systeme* sys = doc->sys[s];
    for (short j = 1; j <= sys->tot_por; j++) {
        Portee* p = header_system_staff(s, j);
        for (short k = 1; p && k <= p->tot_mes; k++) {
            if (undo) undo->add_obj((void**)&doc->mes[p->mes[k]], 2, 0, 0);
            if (CMeasure* m = doc->mes[p->mes[k]]) m->front = 0;
        }
    }
}

// The system, its columns and the pass it continues.
SystemJob start_job(short s, short ma, float sx, CUndoManager* undo, bool lookup, Portee* lead)
{
    SystemJob job;
    job.s = s;
    job.ma = ma;
    job.sx = sx;
    job.undo = undo;
    job.lookup = lookup;
    job.sys = doc->sys[s];
    job.lead = lead;
    job.staves = doc->sys[1]->tot_por;
    job.count = lead->tot_mes;
    job.run = lookup ? nullptr : continuing_pass(ma, job.staves);
    job.columns = nombre_colonnes();
    job.last_column = lookup ? 0 : (short)(ma + job.count - 1);
    return job;
}

// The staves the check has reached were placed by it before this line came (and the column
// after it, which the courtesy signatures read) as a check to the staff's end would have left
// them.
void recheck_reached_staves(const SystemJob& job)
{
    for (short i = 1; i <= job.staves; i++) {
        Carried& c = job.run->staff[i];
        if (!c.checked) continue;
        c.check_clef = verifier_armures_colonnes(i, job.ma, job.last_column, c.check_clef);
        if (job.last_column < job.columns)
            verifier_armures_colonnes(i, (short)(job.last_column + 1), (short)(job.last_column + 1), c.check_clef);
    }
}

// Which master staves the system shows (only those get header room), the header's scale and
// distances, and each master staff's measure in the first column, each looked up once.
void prepare_staves(SystemJob& job)
{
    job.st.resize((size_t)job.staves + 1);
    // Staff i of the system most often shows master staff i: that one is looked at first.
    auto opens = [&](short j, short m) {
        Portee* p = header_system_staff(job.s, j);
        return p && p->tot_mes >= 1 && p->mes[1] == m;
    };
    for (short i = 1; i <= job.staves; i++) {
        short m = slot_at(job.ma, i);
        if (!m) continue;
        StaffState& a = job.st[i];
        a.in_system = i <= job.sys->tot_por && opens(i, m);
        for (short j = 1; j <= job.sys->tot_por && !a.in_system; j++) a.in_system = opens(j, m);
    }
    job.scale = header_staff_scale();
    job.d1 = doc->dist_entete_1, job.d2 = doc->dist_entete_2, job.d3 = doc->dist_entete_3;
    job.d4 = doc->dist_entete_4;
    for (short i = 1; i <= job.staves; i++) {
        job.st[i].master = portee_maitre(doc, i);
        job.st[i].here = mesure_de_portee(doc, job.st[i].master, job.ma);
    }
}

// A staff's room counts in its column's header only when the system shows the staff.
void take_room(StaffState& a, ColumnRoom& room)
{
    if (!a.in_system) a.cw = a.kw = a.tw = 0;
    if (a.cw > room.wc) room.wc = a.cw;
    if (a.kw > room.wk) room.wk = a.kw;
    if (a.tw > room.wt) room.wt = a.tw;
}

// What is in force as the line opens on master staff i: one step from the end of the line
// before when the pass carries it, else looked up from the score's start.
void in_force_at_opening(const SystemJob& job, StaffState& a, short i)
{
    if (job.run && job.run->next) {
        // The line before ended in column ma - 1: one step from what was in force there.
        const Carried& carried = job.run->staff[i];
        a.clef_at = carried.clef_at;
        a.key_at = carried.key_at;
        a.time_at = carried.time_at;
        en_vigueur_apres(mesure_de_portee(doc, a.master, (short)(job.ma - 1)), &a.clef_at, &a.key_at, &a.time_at);
    } else {
        a.clef_at = get_clef_start(job.ma, i);
        a.key_at = get_armure_start(job.ma, i);
        a.time_at = get_mesure_start(job.ma, i);
    }
    a.clef = a.opening_clef = a.clef_at;
    a.key = a.key_at;
    a.time = a.time_at;
}

// The room master staff i needs at the line's opening: the clef always, the key in force
// (or the measure's own, with or without the naturals of the change as courtesy keys are
// shown or not) and the time when the measure shows it. A clef of the measure's own before
// its music stands for the clef in force.
void open_staff(SystemJob& job, short i, ColumnRoom& room)
{
    pump();
    StaffState& a = job.st[i];
    in_force_at_opening(job, a, i);
    CMeasure* m = a.here;
    if (!m) return;
    m->flags &= ~0x0040;
    record(job.undo, job.ma, i);
    a.old_front = m->front;
    const short d2 = job.d2;
    a.tw = (a.time && (m->meas & 0x8000)) ? (short)(get_temps_width(a.time) + job.d3) : 0;
    const short opening_width = opening_key_width(a.key);
    a.kw = (opening_width && !(m->meas & 0x0400)) ? (short)(opening_width + d2) : 0;
    short least = survey(
        m, a,
        [&](CKeySig* k) {
            if (!doc->ksig_end)
                ajouter_becarres(k, a.key);
            else
                supprimer_becarres(k);
            a.kw = (m->meas & 0x0400) ? 0 : (short)(key_width(k) + d2);
            a.key = nullptr;
            return false;
        },
        [&](CTimeSig* t) { a.tw = own_time_width(m, t, a.time); });
    a.cw = (short)(job.d1 + 18);
    if (a.start_clef && a.start_clef->x <= least)
        a.clef = 0;
    else
        a.start_clef = nullptr;
    take_room(a, room);
}

// The header items the opening measures get: the clef in force where none of their own opens
// them, the key in force without the naturals of its change, the time where it is shown.
void add_opening_items(const SystemJob& job)
{
    for (short i = 1; i <= job.staves; i++) {
        const StaffState& a = job.st[i];
        CMeasure* m = a.here;
        if (!m) continue;
        if (a.clef) {
            CClef* c = new CClef;
            c->id = a.clef;
            c->type = 1;
            c->x = (short)(job.d1 + kBarToClef);
            m->add(c);
        }
        if (CKeySig* k = opening_key(a.key)) m->add(k);
        if (a.time && (m->meas & 0x8000)) m->add(a.time->duplicate());
    }
}

// The line's first column: its header proper, scaled with the largest staff. Every measure of
// the column moves its music by the same shift, the largest change of its front. Returns the
// bar line's allowance, which the later columns keep unless their first staff gives its own.
short lay_out_opening_column(SystemJob& job)
{
    ColumnRoom room;
    for (short i = 1; i <= job.staves; i++) open_staff(job, i, room);
    add_opening_items(job);
    CMeasure* opening = doc->mes[job.lead->mes[1]];
    const short b = bar_allowance(opening ? opening->start_bar : 1);
    const short header = (short)(b + room.wc + room.wk + room.wt + job.d4);
    short shift = -10000;
    for (short i = 1; i <= job.staves; i++) {
        short d = (short)(header * job.scale - job.st[i].old_front);
        if (d > shift) shift = d;
    }
    for (short i = 1; i <= job.staves; i++) {
        CMeasure* m = job.st[i].here;
        if (!m) continue;
        move_caret(job.ma, i, shift);
        m->width = (short)(m->width + shift);
        m->front = (short)(header * job.scale);
        place_items(m, job.st[i], shift, b, room.wc, room.wk, job.scale, job.sx, true, false);
    }
    return b;
}

// The column the line's k-th measures stand in; false when looked up beyond the score.
bool later_column(const SystemJob& job, short k, short* c)
{
    *c = (short)(job.ma + k - 1);
    if (!job.lookup) return true;
    short pa;
    localiser_mesure(job.lead->mes[k], c, &pa);
    if (*c == 1) *c = 2;
    return *c <= job.columns;
}

// What is in force at the start of column c on master staff i: what the column before ends
// with, or looked up from the score's start when the columns are looked up.
void in_force_at_column(StaffState& a, short c, short i, bool lookup)
{
    if (lookup) {
        a.clef_at = get_clef_start(c, i);
        a.key_at = get_armure_start(c, i);
        a.time_at = get_mesure_start(c, i);
    } else {
        // Column c - 1 is laid out: what it ends with is in force at c.
        en_vigueur_apres(a.before, &a.clef_at, &a.key_at, &a.time_at);
    }
    a.clef = a.clef_at;
    a.key = a.key_at;
    a.time = a.time_at;
}

// A clef opening a later measure before its music: it goes when it repeats the clef in force,
// else it takes a clef's room.
void settle_start_clef(StaffState& a, CMeasure* m, short least, short d1)
{
    if (a.start_clef && a.start_clef->x <= least) {
        if (a.start_clef->id == a.clef) {
            for (short j = 1; j <= m->total(); j++)
                if (m->get_item(j) == a.start_clef) drop(m, j);
            a.start_clef = nullptr;
        } else {
            a.cw = (short)(d1 + 18);
        }
    } else {
        a.start_clef = nullptr;
    }
}

// The room a later measure of master staff i needs after its bar line: a key change (a key
// repeating the one in force goes, unless it changes the mode), its own time, or the time in
// force where the measure shows it, and a clef change. The first staff gives the bar line's
// allowance.
void tidy_later_staff(SystemJob& job, short i, short c, ColumnRoom& room)
{
    StaffState& a = job.st[i];
    in_force_at_column(a, c, i, job.lookup);
    CMeasure* m = a.here;
    if (!m) return;
    record(job.undo, c, i);
    m->flags &= ~0x0040;
    a.cw = a.kw = a.tw = 0;
    a.own_time = false;
    a.old_front = m->front;
    if (i == 1) room.b = bar_allowance(m->start_bar);
    const short d2 = job.d2;
    short least = survey(
        m, a,
        [&](CKeySig* key) {
            if (armures_egales(key, a.key)) {
                if (changement_de_tonalite(a.key, key) == KeyChange::None) return true;
                a.kw = mode_change_width(key, m, d2);
                return false;
            }
            if (!(m->meas & 0x0400)) {
                ajouter_becarres(key, a.key);
                a.kw = (short)(key_width(key) + d2);
            }
            return false;
        },
        [&](CTimeSig* t) {
            a.tw = own_time_width(m, t, a.time);
            a.own_time = true;
        });
    settle_start_clef(a, m, least, job.d1);
    if (!a.own_time && a.time && (m->meas & 0x8000)) {
        m->insert(a.time->duplicate(), 3);
        a.tw = (short)(get_temps_width(a.time) + job.d3);
    }
    take_room(a, room);
}

// The line's k-th column: what each measure opens with is tidied, and the measures of the
// column move their music by the largest change of their front. `b` is the bar line's
// allowance of the column before, updated by this one's.
void lay_out_later_column(SystemJob& job, short k, short& b)
{
    pump();
    short c = 0;
    if (!later_column(job, k, &c)) return;
    ColumnRoom room;
    room.b = b;
    for (short i = 1; i <= job.staves; i++) {
        job.st[i].before = job.st[i].here;
        job.st[i].here = mesure_de_portee(doc, job.st[i].master, c);
    }
    for (short i = 1; i <= job.staves; i++) tidy_later_staff(job, i, c, room);
    b = room.b;
    room.wc = (short)(room.wc + bar_to_key(room.wc, room.wk));
    const short header = (short)(b + room.wc + room.wk + room.wt + job.d4);
    short shift = -10000;
    for (short i = 1; i <= job.staves; i++)
        if (job.st[i].here && header - job.st[i].old_front > shift) shift = (short)(header - job.st[i].old_front);
    for (short i = 1; i <= job.staves; i++) {
        CMeasure* m = job.st[i].here;
        if (!m) continue;
        move_caret(c, i, shift);
        m->width = (short)(m->width + shift);
        m->front = header;
        place_items(m, job.st[i], shift, b, room.wc, room.wk, 1.0f, job.sx, false, job.lookup);
    }
}

// Courtesy signatures at the line's end, and one `extended` for the whole last column.
void lay_out_line_end(const SystemJob& job)
{
    const short widest = courtesy_signatures(job.s, job.lookup ? nullptr : &job.st, job.last_column);
    short end_column = job.last_column;
    if (job.lookup) {
        short pa;
        localiser_mesure(job.lead->mes[job.count], &end_column, &pa);
    }
    for (short i = 1; i <= job.staves; i++)
        if (CMeasure* m = mesure_maitre(doc, end_column, i)) m->extended = widest;
}

// The key and clef check of the system's staves (to the staff's end, or over the line's own
// columns when a pass is open) and the held notes of every measure of the line.
void check_line(const SystemJob& job)
{
    for (short j = 1; j <= job.sys->tot_por; j++) {
        if (short m = slot_at(job.ma, j)) {
            if (!job.run) {
                verifier_armures_clefs(m, 0);
            } else {
                Carried& c = job.run->staff[j];
                c.check_clef = verifier_armures_colonnes(j, job.ma, job.last_column, job.st[j].opening_clef);
                c.checked = true;
            }
        }
        const Portee* master = j <= job.staves ? job.st[j].master : portee_maitre(doc, j);
        for (short k = 1; k <= job.count; k++) {
            short c = (short)(job.ma + k - 1);
            if (job.lookup) {
                short pa;
                localiser_mesure(job.lead->mes[k], &c, &pa);
            }
            verifier_tenues_mesure(mesure_de_portee(doc, master, c), c, j);
        }
    }
}

// What the next line of the pass starts from: what was in force at the start of this line's
// last column, and that column's successor.
void carry_to_next_line(const SystemJob& job)
{
    for (short i = 1; i <= job.staves; i++) {
        job.run->staff[i].clef_at = job.st[i].clef_at;
        job.run->staff[i].key_at = job.st[i].key_at;
        job.run->staff[i].time_at = job.st[i].time_at;
    }
    job.run->next = (short)(job.last_column + 1);
}

}  // namespace

void ajuster_mesures_systeme(short s, short ma, float sx, float, CUserPanel*, CUndoManager* undo)
{
    bool lookup = s < 0;
    if (lookup) s = (short)-s;
    if (!doc || !doc->sys || s < 1 || s > doc->max_sys || !doc->sys[s] || !doc->sys[1]) return;
    Portee* lead = doc->sys[s]->tot_por >= 1 ? header_system_staff(s, 1) : nullptr;
    if (!lead || lead->tot_mes < 1) return;
    if (!doc->entete_mesure_automatique) {
        clear_fronts(s, undo);
        return;
    }
    pump();
    SystemJob job = start_job(s, ma, sx, undo, lookup, lead);
    if (job.run) recheck_reached_staves(job);
    prepare_staves(job);
    short b = lay_out_opening_column(job);
    for (short k = 2; k <= job.count; k++) lay_out_later_column(job, k, b);
    lay_out_line_end(job);
    check_line(job);
    if (job.run) carry_to_next_line(job);
}

HeaderPass::HeaderPass() : opened_(open_pass == nullptr)
{
    if (opened_) open_pass = new PassState;
}

HeaderPass::~HeaderPass()
{
    if (!opened_) return;
    delete open_pass;
    open_pass = nullptr;
}

void ajuster_mesure_libre(short ma)
{
    CMeasure* first = doc ? mesure_maitre(doc, ma, 1) : nullptr;
    if (!first || !(first->meas & 0x1000)) return;
    short longest = 0;
    for (short p = 1; p <= doc->sys[1]->tot_por; p++)
        if (CMeasure* m = mesure_maitre(doc, ma, p))
            if ((short)m->length > longest) longest = (short)m->length;
    for (short p = 1; p <= doc->sys[1]->tot_por; p++) {
        CMeasure* m = mesure_maitre(doc, ma, p);
        if (!m || m->length >= longest) continue;
        m->length = longest;
        if (m->length_beat > 0) m->tot_beat = (short)(longest / m->length_beat);
    }
}

namespace {

// A label over a measure without a note or rest at its start stands this far into the music.
constexpr short kLabelIntoMusic = 4;

}  // namespace

MeasureOpening measure_opening(CMeasure* m)
{
    MeasureOpening opening;
    if (!m) return opening;
    opening.front = m->front;
    auto take = [&](short start, short x) {
        if (start != 0) return;
        if (!opening.starts_with_event || x < opening.first_event_x) opening.first_event_x = x;
        opening.starts_with_event = true;
    };
    for (short i = 1; i <= m->total(); i++) {
        if (CNote* n = m->get_note_item(i))
            take(n->start, n->x);
        else if (CRest* r = m->get_rest_item(i))
            take(r->start, r->x);
    }
    return opening;
}

short first_beat_x(const MeasureOpening& opening)
{
    if (opening.starts_with_event) return std::max(opening.front, opening.first_event_x);
    return (short)(opening.front + kLabelIntoMusic);
}
