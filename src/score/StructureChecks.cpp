#include "score/StructureChecks.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

#include "framework/CApplication.h"
#include "framework/CResFile.h"
#include "score/CLibrary.h"
#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/DocumentServices.h"
#include "score/Extracts.h"
#include "framework/Arrays.h"
#include "framework/CString.h"
#include "score/StructureSlots.h"

namespace {

// A measure number that names a measure: from 1 to the measure count.
bool valid_measure(Document* d, short m)
{
    return m >= 1 && m <= d->tot_mes && m <= d->max_mes;
}

// The pages of one extract: a list naming a system, staff or measure that does not exist is
// emptied. Returns the faults found.
short check_pages(Document* d, Sub_document& s)
{
    short faults = 0;
    for (short p = 1; p <= s.tot_pag && p <= s.max_pag; p++) {
        Page* page = s.pag[p];
        if (!page) {
            faults++;
            s.mise_en_page_ok = 0;
            s.tot_pag = 0;
            return faults;
        }
        for (short e = 1; e <= page->tot_sys; e++) {
            short y = page->sys[e];
            Systeme* system = y >= 2 && y <= d->tot_sys && y <= d->max_sys ? d->sys[y] : nullptr;
            if (!system) {
                faults++;
                s.mise_en_page_ok = 0;
                page->tot_sys = 0;
                break;
            }
            for (short k = 1; k <= system->tot_por; k++) {
                short t = system->por[k];
                Portee* staff = t >= 1 && t <= d->tot_por && t <= d->max_por ? d->por[t] : nullptr;
                if (!staff) {
                    faults++;
                    s.mise_en_page_ok = 0;
                    system->tot_por = 0;
                    break;
                }
                for (short j = 1; j <= staff->tot_mes; j++) {
                    if (valid_measure(d, staff->mes[j])) continue;
                    faults++;
                    s.mise_en_page_ok = 0;
                    staff->tot_mes = 0;
                    break;
                }
            }
        }
    }
    return faults;
}

// Sets marks[n] for every number n of a list.
void mark(std::vector<char>& marks, short count, const short* entries)
{
    for (short e = 1; e <= count; e++)
        if (entries[e] >= 0 && (size_t)entries[e] < marks.size()) marks[(size_t)entries[e]] = 1;
}

// The staves and measures that exist but that no list names: a damaged number in a list is
// mended with the first of them, in order, before anything new is made, so that a damaged
// digit does not cost what the file holds.
struct Unlisted {
    explicit Unlisted(Document* d)
    {
        std::vector<char> used((size_t)d->max_por + 1, 0);
        for (short i = 1; i <= d->tot_sub_doc; i++)
            if (Systeme* m = d->sub_doc[i].sys) mark(used, m->tot_por, m->por);
        for (short y = 2; y <= d->tot_sys && y <= d->max_sys; y++)
            if (Systeme* s = d->sys[y]) mark(used, s->tot_por, s->por);
        for (short t = 1; t <= d->max_por; t++)
            if (d->por[t] && !used[(size_t)t]) staves.push_back(t);
        used.assign((size_t)d->max_mes + 1, 0);
        for (short t = 1; t <= d->max_por; t++)
            if (Portee* p = d->por[t]) mark(used, p->tot_mes, p->mes);
        for (short m = 1; m <= d->max_mes; m++)
            if (d->mes[m] && !used[(size_t)m]) measures.push_back(m);
    }
    static short take(std::vector<short>& list)
    {
        if (list.empty()) return 0;
        short first = list.front();
        list.erase(list.begin());
        return first;
    }
    std::vector<short> staves, measures;
};

constexpr short kNumberBits = 0x3FFF;  // a measure's number without its flags

// Where a measure stands in the lists of the master staves: list k (from 0), entry i (from 1).
struct ListPlace {
    size_t list, entry;
    bool operator<(const ListPlace& o) const { return list != o.list ? list < o.list : entry < o.entry; }
};

// What the mending reads of a measure: its own number, and its height on its page.
struct MeasureMarks {
    std::function<short(short)> number, height;
};

// The measure lists of the master staves (entries 1 to n of each list, entry 0 unused): a
// measure named more than once, in one list or in two, was damaged, since each master staff holds
// measures of its own. The place where the measure's own number fits between the numbers of its
// neighbours keeps it, and of those the place whose neighbours stand at its height on the page
// (the first when none fits); each other place takes the spare measure whose number fits there,
// of those the nearest in height, else the first spare, else 0 (a new empty measure is made for
// it). Returns the entries changed.
short mend_repeated_measures(std::vector<std::vector<short>>& lists, const MeasureMarks& marks,
                             std::vector<short>& spares)
{
    std::map<short, std::vector<ListPlace>> places;
    for (size_t k = 0; k < lists.size(); k++)
        for (size_t i = 1; i < lists[k].size(); i++) places[lists[k][i]].push_back({k, i});
    auto repeated = [&](const ListPlace& at) { return places[lists[at.list][at.entry]].size() > 1; };
    // The nearest entries before and after `at` that are not repeated (0 when none).
    auto neighbours = [&](const ListPlace& at) {
        const std::vector<short>& list = lists[at.list];
        std::pair<short, short> out{0, 0};
        for (size_t j = at.entry - 1; j >= 1; j--)
            if (!repeated({at.list, j})) {
                out.first = list[j];
                break;
            }
        for (size_t j = at.entry + 1; j < list.size(); j++)
            if (!repeated({at.list, j})) {
                out.second = list[j];
                break;
            }
        return out;
    };
    auto fits = [&](const ListPlace& at, short measure) {
        const short own = (short)(marks.number(measure) & kNumberBits);
        const auto [before, after] = neighbours(at);
        if (before && (marks.number(before) & kNumberBits) >= own) return false;
        return !after || own < (marks.number(after) & kNumberBits);
    };
    // How far the measure stands in height from the neighbours of the place (0 when it stands
    // with one of them).
    auto distance = [&](const ListPlace& at, short measure) {
        const auto [before, after] = neighbours(at);
        int best = 1 << 20;
        for (short n : {before, after})
            if (n) best = std::min(best, std::abs(marks.height(measure) - marks.height(n)));
        return best;
    };
    std::vector<ListPlace> to_mend;
    for (const auto& [measure, at] : places) {
        if (at.size() < 2) continue;
        const ListPlace* keeper = &at.front();
        int best = -1;
        for (const ListPlace& p : at) {
            if (!fits(p, measure)) continue;
            const int d = distance(p, measure);
            if (best < 0 || d < best) {
                keeper = &p;
                best = d;
            }
        }
        for (const ListPlace& p : at)
            if (&p != keeper) to_mend.push_back(p);
    }
    std::sort(to_mend.begin(), to_mend.end());
    for (const ListPlace& p : to_mend) {
        auto spare = spares.end();
        int best = -1;
        for (auto s = spares.begin(); s != spares.end(); ++s) {
            if (!fits(p, *s)) continue;
            const int d = distance(p, *s);
            if (best < 0 || d < best) {
                spare = s;
                best = d;
            }
        }
        if (spare == spares.end()) spare = spares.begin();
        lists[p.list][p.entry] = spare == spares.end() ? (short)0 : *spare;
        if (spare != spares.end()) spares.erase(spare);
    }
    return (short)to_mend.size();
}

// The measures that exist and that no staff of a master system lists (staves of page systems
// list the master's measures again).
std::vector<short> measures_no_master_lists(Document* d)
{
    std::vector<char> used((size_t)d->max_mes + 1, 0);
    for (short i = 1; i <= d->tot_sub_doc; i++)
        if (Systeme* m = d->sub_doc[i].sys)
            for (short k = 1; k <= m->tot_por; k++) {
                short t = m->por[k];
                if (t >= 1 && t <= d->max_por && d->por[t]) mark(used, d->por[t]->tot_mes, d->por[t]->mes);
            }
    std::vector<short> out;
    for (short m = 1; m <= d->max_mes; m++)
        if (d->mes[m] && !used[(size_t)m]) out.push_back(m);
    return out;
}

// The master staves' lists that name a measure twice, mended from the measures' own numbers and
// places; the entries left without a measure take a bad number, which check_staves then mends.
// Returns the faults found.
short check_repeated_measures(Document* d, Unlisted& unlisted)
{
    std::vector<short> spares = measures_no_master_lists(d);
    auto measure = [d](short m) { return valid_measure(d, m) ? d->mes[m] : nullptr; };
    MeasureMarks marks{[measure](short m) { return measure(m) ? measure(m)->number : (short)0; },
                       [measure](short m) { return measure(m) ? measure(m)->py : (short)0; }};
    // The staves of the master systems, each once: those of page systems list their measures
    // again, for the layout alone.
    std::vector<char> master_staff((size_t)d->max_por + 1, 0);
    for (short i = 1; i <= d->tot_sub_doc; i++)
        if (Systeme* m = d->sub_doc[i].sys) mark(master_staff, m->tot_por, m->por);
    std::vector<Portee*> staves;
    std::vector<std::vector<short>> lists;
    for (short t = 1; t <= d->max_por; t++) {
        Portee* staff = d->por[t];
        if (!staff || !master_staff[(size_t)t]) continue;
        staves.push_back(staff);
        lists.emplace_back(staff->mes, staff->mes + staff->tot_mes + 1);
    }
    const short faults = mend_repeated_measures(lists, marks, spares);
    auto& free_ones = unlisted.measures;
    for (size_t k = 0; k < staves.size(); k++)
        for (short j = 1; j <= staves[k]->tot_mes; j++) {
            const short now = lists[k][(size_t)j];
            if (staves[k]->mes[j] == now) continue;
            staves[k]->mes[j] = now;
            free_ones.erase(std::remove(free_ones.begin(), free_ones.end(), now), free_ones.end());
        }
    return faults;
}

// The measure lists of every staff: a bad measure number is replaced by a measure that no
// staff lists, or else by a new empty measure (the staves of page systems list the measures of
// the master's, so a measure may be listed more than once). Returns the faults found.
short check_staves(Document* d, Unlisted& unlisted)
{
    short faults = 0;
    for (short t = 1; t <= d->max_por; t++) {
        Portee* staff = d->por[t];
        for (short j = 1; staff && j <= staff->tot_mes; j++) {
            short m = staff->mes[j];
            if (valid_measure(d, m) && d->mes[m]) continue;
            faults++;
            if (short spare = Unlisted::take(unlisted.measures)) {
                staff->mes[j] = spare;
                continue;
            }
            CMeasure* repair = new CMeasure;
            short slot = nouvelle_mesure(d);
            if (!slot) {
                delete repair;
                continue;
            }
            repair->id = d->next_meas_id++;
            d->mes[slot] = repair;
            staff->mes[j] = slot;
        }
    }
    return faults;
}

// The staves that the systems of the pages list: they repeat the measures of the master staves
// for the layout, and no master system lists one of them.
std::vector<char> page_staves(Document* d)
{
    std::vector<char> on_pages((size_t)d->max_por + 1, 0);
    for (short y = 2; y <= d->tot_sys && y <= d->max_sys; y++)
        if (Systeme* s = d->sys[y]) mark(on_pages, s->tot_por, s->por);
    return on_pages;
}

// The master system of one extract: a staff number that names no staff, a staff of a page or a
// staff that a master system already lists is replaced by a staff that nothing lists, or else
// removed. `in_masters` marks the staves the master systems list. Returns the faults found.
short check_master(Document* d, Sub_document& s, Unlisted& unlisted, std::vector<char>& in_masters,
                   const std::vector<char>& on_pages)
{
    short faults = 0;
    Systeme* master = s.sys;
    for (short k = 1; master && k <= master->tot_por;) {
        short t = master->por[k];
        Portee* staff = t >= 1 && t <= d->tot_por && t <= d->max_por ? d->por[t] : nullptr;
        if (staff && !on_pages[(size_t)t] && !in_masters[(size_t)t]) {
            in_masters[(size_t)t] = 1;
            k++;
            continue;
        }
        faults++;
        if (short spare = Unlisted::take(unlisted.staves)) {
            master->por[k] = spare;
            continue;
        }
        for (short e = k; e < master->tot_por; e++) master->por[e] = master->por[e + 1];
        master->tot_por--;
    }
    return faults;
}

// The staves that nothing lists and that hold as many measures as the first extract's master
// staves were cut from its list (a damaged count or line end): they go back at its end, in
// their order. Returns the staves put back.
short adopt_unlisted_staves(Document* d, Unlisted& unlisted)
{
    if (d->tot_sub_doc < 1) return 0;
    Sub_document& first = d->sub_doc[1];
    Systeme* master = first.sys;
    if (!master || master->tot_por < 1 || !d->por[master->por[1]]) return 0;
    const short columns = d->por[master->por[1]]->tot_mes;
    std::vector<short> adopted;
    for (short t : unlisted.staves)
        if (d->por[t] && d->por[t]->tot_mes == columns && columns > 0) adopted.push_back(t);
    if (adopted.empty()) return 0;
    const short count = (short)(master->tot_por + adopted.size());
    if (count > master->max_por) {
        Systeme* grown = nouveau_systeme_record(count);
        if (!grown) return 0;
        grown->tot_por = master->tot_por;
        for (short k = 1; k <= master->tot_por; k++) grown->por[k] = master->por[k];
        std::free(master);
        first.sys = master = grown;
    }
    for (short t : adopted) {
        master->por[++master->tot_por] = t;
        unlisted.staves.erase(std::find(unlisted.staves.begin(), unlisted.staves.end(), t));
    }
    return (short)adopted.size();
}

// Counts, and when `clean` frees, the unreferenced systems, then staves, then measures.
short lost_objects(Document* d, bool clean)
{
    short lost = 0;
    std::vector<char> used((size_t)d->max_sys + 1, 0);
    for (short i = 1; i <= d->tot_sub_doc; i++) {
        Sub_document& s = d->sub_doc[i];
        for (short p = 1; s.pag && p <= s.max_pag; p++)
            if (Page* page = s.pag[p]) mark(used, page->tot_sys, page->sys);
    }
    for (short y = 2; y <= d->max_sys; y++) {
        if (!d->sys[y] || used[(size_t)y]) continue;
        lost++;
        if (!clean) continue;
        std::free(d->sys[y]);
        d->sys[y] = nullptr;
        d->tot_sys--;
    }
    used.assign((size_t)d->max_por + 1, 0);
    for (short i = 1; i <= d->tot_sub_doc; i++)
        if (Systeme* m = d->sub_doc[i].sys) mark(used, m->tot_por, m->por);
    for (short y = 2; y <= d->max_sys; y++)
        if (Systeme* s = d->sys[y]) mark(used, s->tot_por, s->por);
    for (short t = 1; t <= d->max_por; t++) {
        if (!d->por[t] || used[(size_t)t]) continue;
        lost++;
        if (!clean) continue;
        std::free(d->por[t]);
        d->por[t] = nullptr;
        d->tot_por--;
    }
    used.assign((size_t)d->max_mes + 1, 0);
    for (short t = 1; t <= d->max_por; t++)
        if (Portee* p = d->por[t]) mark(used, p->tot_mes, p->mes);
    for (short m = 1; m <= d->max_mes; m++) {
        if (!d->mes[m] || used[(size_t)m]) continue;
        lost++;
        if (!clean) continue;
        delete d->mes[m];
        d->mes[m] = nullptr;
        d->tot_mes--;
    }
    return lost;
}

// The extract records hold the current extract's live values while the checks work on them.
void store_current(Document* d)
{
    permuter_contexte(d, d->cur_sub_doc);
}
void load_current(Document* d)
{
    if (d->cur_sub_doc < 1 || d->cur_sub_doc > d->tot_sub_doc) return;
    Sub_document& s = d->sub_doc[d->cur_sub_doc];
    copier_champs_extrait(s, *d);
    d->sys[1] = s.sys;
}

}  // namespace

short verifier_structure_partition(Document* d)
{
    store_current(d);
    // Staves first: a page that lists a staff with a bad measure number would empty it.
    Unlisted unlisted(d);
    // The master systems next, since the measure lists are mended along their staves.
    short faults = 0;
    const std::vector<char> on_pages = page_staves(d);
    std::vector<char> in_masters((size_t)d->max_por + 1, 0);
    for (short i = 1; i <= d->tot_sub_doc; i++)
        faults = (short)(faults + check_master(d, d->sub_doc[i], unlisted, in_masters, on_pages));
    faults = (short)(faults + adopt_unlisted_staves(d, unlisted));
    faults = (short)(faults + check_repeated_measures(d, unlisted));
    faults = (short)(faults + check_staves(d, unlisted));
    for (short i = 1; i <= d->tot_sub_doc; i++) faults = (short)(faults + check_pages(d, d->sub_doc[i]));
    load_current(d);
    if (faults) {
        CString lines[4];
        for (short k = 0; k < 4; k++) gr_string("MISC", "MUSIC.RES", 78, (short)(161 + k), &lines[k]);
        application->warning(lines[0].get(), lines[1].get(), lines[2].get(), lines[3].get());
    }
    return faults;
}

short verifier_objets_perdus(Document* d)
{
    store_current(d);
    return lost_objects(d, false);
}

void nettoyer_objets_perdus(Document* d)
{
    store_current(d);
    lost_objects(d, true);
}

short verifier_librairies(Document* d)
{
    auto missing = [d](short r) { return r < 1 || r > d->max_lib || !d->lib[r]; };
    short removed = 0, count = 0;
    for (short k = 1; k <= d->max_lib; k++) {
        CLibrary* lib = d->lib[k];
        if (!lib) continue;
        count++;
        if (lib->type == 1) continue;
        for (short j = 1; j <= lib->tot_par;) {
            if (!missing(lib->par.get((short)(2 * j - 1)))) {
                j++;
                continue;
            }
            lib->par.remove((short)(2 * j - 1));
            lib->par.remove((short)(2 * j - 1));
            lib->tot_par--;
            removed++;
        }
    }
    d->tot_lib = count;
    for (short m = 1; m <= d->max_mes; m++) {
        CMeasure* measure = d->mes[m];
        for (short i = 1; measure && i <= measure->total(); i++) {
            CLibUse* use = measure->get_libuse_item(i);
            for (short j = 1; use && j <= use->libid.total();) {
                if (!missing(use->libid.get(j))) {
                    j++;
                    continue;
                }
                use->libid.remove(j);
                for (CArrayInt& t : use->tres) t.remove(j);
                removed++;
            }
        }
    }
    return removed;
}
