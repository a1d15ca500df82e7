/*
 * Justifies one column through a ColumnJustifier, while a ColumnRun carries the clef and key in
 * force from column to column. The stages depend on their order: treated measures are recorded and
 * converted, the grid is made, margins are merged and scaled, every measure takes the resulting
 * width, and only then are the staves placed. ColumnRun::justified has to follow each column,
 * because at compares its counter with the one kept per staff to choose between reusing, stepping
 * on and looking back.
 */
#include "layout/Justification.h"
#include "score/MusicClasses.h"

#include <algorithm>
#include <new>

#include "layout/ColumnJustifier.h"
#include "layout/MidiConversion.h"
#include "layout/SystemHeaders.h"
#include "layout/UtilitairesPartition.h"
#include "layout/UtilitairesGroupesAccords.h"
#include "layout/VoiceAssignment.h"
#include "score/MusicGlobals.h"
#include "framework/CUndoManager.h"

void justifier_mesure(short m, short p, short all, short wid, float scalex, float scaley, CUserPanel* up,
                      CUndoManager* undo, ColumnRun* run)
{
    // The measure of staff p is the column's reference, so without it nothing is laid out and the
    // run does not advance.
    if (!doc || !doc->sys || !doc->sys[1] || !mesure_maitre(doc, m, p)) return;
    ColumnJustifier(doc, m, p, all, wid, scalex, scaley, up, undo, run).run();
    if (run) run->justified(m);
}

EnVigueur& ColumnRun::at(short m, short p)
{
    const size_t staves = (size_t)doc->sys[1]->tot_por + 1;
    // Another score or another number of staves makes the stored states meaningless, so all are
    // dropped; the extra entry lets staves be indexed from 1.
    if (document_ != doc || staves_.size() != staves) {
        document_ = doc;
        justified_ = 0;
        staves_.assign(staves, Staff());
    }
    Staff& s = staves_[(size_t)p];
    EnVigueur& v = s.in_force;
    // What the staff was asked about holds until a column is justified; the column it stood
    // at is stepped over once that column alone has been justified since; else it looks back.
    const bool current = v.ma == m && s.seen == justifications_;
    // If the staff was asked at column 4 when the counter was 9, and column 4 was then justified,
    // the counter is 10 and column 5 can be reached by one step. A second justification in between
    // breaks the seen + 1 test.
    const bool next = v.ma >= 1 && v.ma + 1 == m && s.seen + 1 == justifications_ && justified_ == v.ma;
    if (!current && !next) v.ma = 0;
    aller_en_vigueur(v, m, p);
    s.seen = justifications_;
    return v;
}

short ColumnRun::clef_at(short m, short p)
{
    // Staves outside the master system have no entry in staves_, so they take the direct lookup.
    if (!doc || p < 1 || p > doc->sys[1]->tot_por) return get_clef_start(m, p);
    return at(m, p).clef;
}

CKeySig* ColumnRun::key_at(short m, short p)
{
    if (!doc || p < 1 || p > doc->sys[1]->tot_por) return get_armure_start(m, p);
    return at(m, p).key;
}

void ColumnRun::justified(short m)
{
    justified_ = m;
    // Counts every justification, even of the same column again, so that a state taken before it
    // is no longer treated as current.
    justifications_++;
}

ColumnJustifier::ColumnJustifier(Document* d_, short m_, short p_, short all_, short wid_, float scalex_, float scaley_,
                                 CUserPanel* up_, CUndoManager* undo_, ColumnRun* in_force_)
    : d(d_), m(m_), p(p_), all(all_), wid(wid_), scalex(scalex_), scaley(scaley_), up(up_), undo(undo_),
      in_force(in_force_)
{
    staves = d->sys[1]->tot_por;
    column_.assign((size_t)std::max<short>(staves, 0) + 1, nullptr);
    for (short i = 1; i <= staves; i++) column_[(size_t)i] = mesure_maitre(d, m, i);
}

void ColumnJustifier::pump()
{
    // Called between the staves' steps so that playing in real time gets its turn during the
    // layout.
    if (d->joue) jouer_temps_reel();
}

void ColumnJustifier::run()
{
    cursor_here = d->curseur_ma == m && d->curseur_pa == p;
    // The voice tables are made room for before anything changes: without the memory the
    // column is left as it was.
    size_t tables = (size_t)(all ? staves : 1) * MAX_VOICES;
    try {
        after.reserve(tables);
        before.reserve(tables);
    } catch (const std::bad_alloc&) {
        return;
    }
    for (short i = 1; i <= staves; i++)
        if (treated(i)) prepare(i);
    ajuster_mesure_libre(m);
    read_reference();
    make_grid();
    spaced_.assign((size_t)std::max<short>(staves, 0) + 1, 0);
    for (short i = 1; i <= staves; i++) {
        CMeasure* mes = measure(i);
        // Staves that are untreated, lack a measure or hold a one-pause measure skip the stem and
        // margin steps, but still get the common width below.
        spaced_[(size_t)i] = treated(i) && mes && !mes->one_pause_measure();
    }
    room_by_value();
    for (short i = 1; i <= staves; i++) {
        CMeasure* mes = measure(i);
        if (!spaced_[(size_t)i]) continue;
        pump();
        std::vector<ClefChange> clefs = clef_changes(mes);
        set_stems(mes);
        margins(mes, clefs);
    }
    merge();
    scale();
    for (short i = 1; i <= staves; i++) {
        CMeasure* mes = measure(i);
        if (!mes) continue;
        // Untreated staves are included, so the whole column keeps one width. The content width
        // differs by staff: with a width of 240, a front of 40 leaves 200.
        mes->width = (short)(ml + entete);
        mes->pw = (short)(mes->width - mes->front);
    }
    for (short i = 1; i <= staves; i++) {
        if (!treated(i) || !measure(i)) continue;
        pump();
        place_staff(i);
    }
}

void ColumnJustifier::prepare(short staff)
{
    CMeasure* mes = measure(staff);
    if (!mes) return;
    // Recorded ahead of the voice assignment, the first step here that changes the measure. The
    // undo entry needs the address of the slot in the document's table, hence the lookup through
    // the staff's list.
    if (undo) {
        short slot = d->por[d->sys[1]->por[staff]]->mes[m];
        undo->add_obj((void**)&d->mes[slot], 2, 0, 0);
    }
    assigner_voix(mes);
    mes->change_mes_flags(0, 2);
    // A lone whole rest, or nothing, is converted without the clef and key in force: the run
    // looks them up only for the staves that need them.
    if (!convertir_silence_seul(mes) && !convertir_mesure_vide(mes)) {
        if (in_force)
            conversion_graphique_midi(m, staff, 1, in_force->clef_at(m, staff), in_force->key_at(m, staff));
        else
            conversion_graphique_midi(m, staff, 1);
    }
    pump();
    mes->change_mes_flags(0, 0x70);
}

bool ColumnJustifier::manual(CNote* n) const
{
    // The stem is left alone only when the document allows manual justification and the note
    // carries the flag; either one alone is not enough.
    return d->permettre_justi_manuelle && (n->flags & 0x40);
}

void ColumnJustifier::set_up(CMeasure* mes, CNote* n, short check)
{
    if (manual(n)) return;
    // A chord id of 0 means a lone note, whose direction is set directly; otherwise the chord as a
    // whole is given the direction, since its notes share a stem.
    if (n->cid == 0)
        n->dir = 0;
    else
        egaliser_direction_accord(mes, n->cid, 0, check);
}

void ColumnJustifier::set_down(CMeasure* mes, CNote* n, short check)
{
    if (manual(n)) return;
    if (n->cid == 0)
        n->dir = 1;
    else
        egaliser_direction_accord(mes, n->cid, 1, check);
}

void ColumnJustifier::set_stems(CMeasure* mes)
{
    short mode = d->justi_hampes;
    // Modes outside 2 to 5 leave the stems as they are.
    if (mode < 2 || mode > 5) return;
    std::vector<CNote*> notes;
    notes.reserve((size_t)std::max<short>(mes->total(), 0));
    for (short i = 1; i <= mes->total(); i++)
        if (CNote* n = mes->get_note_item(i)) notes.push_back(n);
    if (mode == 5 && voice_count(mes) == 1) mode = 2;
    if (mode == 2) {
        // Smaller y is higher on the staff: a note at 12 stems down, one at 13 stems up.
        for (CNote* n : notes) n->y < 13 ? set_down(mes, n, 1) : set_up(mes, n, 1);
        return;
    }
    if (mode == 3 || mode == 4) {
        for (CNote* n : notes) mode == 3 ? set_up(mes, n, 0) : set_down(mes, n, 0);
        return;
    }
    // Several voices: voice 1 and voice 2 turn their stems away from each other.
    int32_t sum1 = 0, sum2 = 0, count1 = 0, count2 = 0;
    for (CNote* n : notes) {
        if (n->voice == 1) {
            sum1 += n->y;
            count1++;
        } else {
            // Every voice other than 1 counts towards the second average, though only voices 1 and
            // 2 can be turned down by it.
            sum2 += n->y;
            count2++;
        }
    }
    int32_t h1 = count1 ? sum1 / count1 : 0, h2 = count2 ? sum2 / count2 : 0;
    for (CNote* n : notes) {
        // With averages of 10 for voice 1 and 18 for voice 2, voice 2 is lower and stems down
        // while voice 1 stems up. Equal averages turn everything up.
        bool down = (n->voice == 1 && h2 < h1) || (n->voice == 2 && h1 < h2);
        down ? set_down(mes, n, 0) : set_up(mes, n, 0);
    }
    // Notes of different chords standing within 7 units of each other: the higher one stems up.
    for (size_t a = 0; a < notes.size(); a++)
        for (size_t b = a + 1; b < notes.size(); b++) {
            CNote* A = notes[a];
            CNote* B = notes[b];
            if (B->x - A->x > 7 || A->x - B->x > 7) continue;
            // Notes of one chord are not set against each other; two lone notes both have id 0 and
            // are still compared.
            if (A->cid != 0 && A->cid == B->cid) continue;
            // Overrides the direction from the averages: neighbours at y 9 and 15 stem up and
            // down. Equal heights keep what they had, and a later pair can change a note set by an
            // earlier one.
            if (B->y < A->y) {
                set_down(mes, A, 0);
                set_up(mes, B, 0);
            } else if (B->y > A->y) {
                set_up(mes, A, 0);
                set_down(mes, B, 0);
            }
        }
}
