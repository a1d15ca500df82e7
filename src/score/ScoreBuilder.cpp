/*
 * Builds a document in memory and fills it measure by measure. An extract is laid out in the
 * document's live fields, then stored in its record by `permuter_contexte`. The calls that add
 * notes and rests read the measure as it stands: the start comes from what the voice already
 * holds, the x from the measure's length, a note's pitch from the clef and key found so far.
 * Nothing here works these out again later, so clefs, keys and times must be added before the
 * notes they govern, and the notes of a voice in playing order.
 */
#include "score/ScoreBuilder.h"

#include <cstring>

ScoreBuilder::ScoreBuilder(short staves, short columns)
{
    d = creer_document("test.bcc", "test");
    allouer_document(d, 0, 0, 0, 1, 0);
    d->cur_sub_doc = 1;
    build_extract(staves, columns);
    permuter_contexte(d, 1);
    doc = d;
}

ScoreBuilder::~ScoreBuilder()
{
    if (!d) return;
    // The global is cleared only while it still points to this document, so another one made
    // current since then stays current.
    if (doc == d) doc = nullptr;
    destroy_document(d);
}

// Leaves `d` null: the destructor then does nothing, and the building calls, which work through
// `d`, can no longer be used.
Document* ScoreBuilder::take()
{
    Document* taken = d;
    d = nullptr;
    return taken;
}

// Fills the document's current-extract fields with a master system of new staves and
// measures, instruments, empty tracks, an empty page array and an empty text-block array.
void ScoreBuilder::build_extract(short staves, short columns)
{
    d->sys[1] = nouveau_systeme_record((short)(staves + 5));
    if (d->tot_sys < 1) d->tot_sys = 1;
    d->tot_ins = staves;
    d->max_ins = (short)(staves + 5);
    // Entries are used from 1, hence one more than the maximum; the `()` zeroes them.
    d->ins = new Ins[d->max_ins + 1]();
    d->tot_piste = staves;
    d->max_piste = (short)(staves + 5);
    d->piste = new Piste*[d->max_piste + 1]();
    allouer_pages(d, 0);
    d->tot_ptx = 0;
    d->max_ptx = 20;
    d->ptx = new CTextBloc*[d->max_ptx + 1]();
    d->cur_mes = d->cur_por = d->cur_sys = 1;
    for (short p = 1; p <= staves; p++) {
        init_var_ins(&d->ins[p], p);
        d->piste[p] = creer_piste(1000);
        short s = nouvelle_portee(d, (short)(columns + 10));
        Portee* staff = d->por[s];
        for (short c = 1; c <= columns; c++) {
            short m = nouvelle_mesure(d);
            d->mes[m] = new CMeasure;
            d->mes[m]->id = d->next_meas_id++;
            d->mes[m]->number = c;
            d->mes[m]->front = 10;
            staff->mes[++staff->tot_mes] = m;
        }
        d->sys[1]->por[++d->sys[1]->tot_por] = s;
    }
}

// The order matters: the current extract is stored first because `build_extract` overwrites the
// live fields that hold it.
short ScoreBuilder::add_extract(short staves, short columns)
{
    short previous = d->cur_sub_doc;
    permuter_contexte(d, previous);  // brings the current record up to date before the move
    short n = (short)(d->tot_sub_doc + 1);
    Sub_document* records = new Sub_document[n + 1]();
    for (short i = 1; i < n; i++) {
        records[i] = d->sub_doc[i];
        // The records now live in a new array, so each undo manager is given its record's new
        // address before the old array is deleted.
        records[i].undo->set_owner(&records[i]);
    }
    delete[] d->sub_doc;
    d->sub_doc = records;
    d->tot_sub_doc = d->max_sub_doc = n;
    init_sub_document(&d->sub_doc[n], n);
    // The new extract's fields are built in the document's live fields, then stored.
    d->cur_sub_doc = n;
    build_extract(staves, columns);
    permuter_contexte(d, n);
    permuter_contexte(d, previous);
    return n;
}

void ScoreBuilder::band_staves()
{
    constexpr short kDrums = 10;
    constexpr unsigned char kDrumsKeyLevel = 100;
    constexpr short kAutomaticChannel = 0x0002;  // `autom`: the channel chosen automatically
    for (short s = 2; s <= d->tot_ins; s++) {
        Ins& ins = d->ins[s];
        ins.nom[0] = 0;
        ins.abrege[0] = 0;
        ins.canal = s;
        ins.autom = (short)(ins.autom & ~kAutomaticChannel);  // the channel stays the staff's number
        ins.in_roll = 0;
        if (s == kDrums) {
            ins.percu = 1;
            std::memset(ins.map, kDrumsKeyLevel, sizeof ins.map);
        }
    }
    if (d->tot_ins > 1) d->sub_doc[d->cur_sub_doc].opti_sys = 1;
    // A melody alone on its staff goes without a staff name.
    d->ins[1].nom[0] = 0;
    d->ins[1].abrege[0] = 0;
}

// `in_force` and `time` test the result for null; the other callers use it at once, so their
// column and staff must exist.
CMeasure* ScoreBuilder::measure(short column, short staff)
{
    return mesure_maitre(d, column, staff);
}

// Reads each measure's items from last to first, so of two clefs in one measure the later in the
// list wins, whatever its x. Null means nothing was found back to column 1.
template <class T> T* ScoreBuilder::in_force(short column, short staff)
{
    for (short c = column; c >= 1; c--) {
        CMeasure* m = measure(c, staff);
        if (!m || m->count_of(T::KIND) == 0) continue;
        for (short i = m->total(); i >= 1; i--)
            if (T* item = object_as<T>(m->get_item(i))) return item;
    }
    return nullptr;
}

CClef* ScoreBuilder::clef(short column, short staff, short id)
{
    CClef* c = new CClef;
    c->id = id;
    c->x = 2;
    measure(column, staff)->add(c);
    return c;
}

// A value of 0 still adds a signature, without accidentals; `in_force` stops at it, so it cancels
// an earlier key.
CKeySig* ScoreBuilder::key(short column, short staff, short value)
{
    CClef* c = in_force<CClef>(column, staff);
    CKeySig* k = new CKeySig;
    k->value = value;
    k->clef = c ? c->id : 1;
    short count = value > 0 ? value : (short)-value;
    // Accidentals stand 6 apart from x 20, the third at 32. Code 4 is a sharp and 2 a flat, one
    // either side of the natural's 3.
    for (short i = 1; i <= count && i <= 7; i++) {
        short place = value > 0 ? tab_clef_diese[k->clef][i] : tab_clef_bemol[k->clef][i];
        k->add_accidental((short)(20 + 6 * (i - 1)), place, value > 0 ? 4 : 2);
    }
    measure(column, staff)->add(k);
    return k;
}

CTimeSig* ScoreBuilder::time(short column, short staff, short upper, short lower)
{
    CTimeSig* t = new CTimeSig;
    t->upper[1] = upper;
    t->lower[1] = lower;
    measure(column, staff)->add(t);
    // Runs to the end of the staff, where `measure` returns null. 3/4 gives beats of 480 and a
    // length of 1440. A later time signature's measures are overwritten too, so add times from
    // left to right.
    for (CMeasure* m; (m = measure(column, staff)) != nullptr; column++) {
        m->length_beat = (short)(1920 / lower);
        m->tot_beat = upper;
        m->length = upper * m->length_beat;
    }
    return t;
}

// Takes the latest end, not a sum of lengths, because the notes of a chord overlap: three quarters
// starting at 0 end at 480. An empty voice gives 0.
int32_t ScoreBuilder::voice_time(CMeasure* m, short voice)
{
    int32_t end = 0;
    for (short i = 1; i <= m->total(); i++) {
        CNote* n = m->get_note_item(i);
        CRest* r = m->get_rest_item(i);
        if (n && n->voice == voice && n->start + n->length > end) end = n->start + n->length;
        if (r && r->voice == voice && r->start + r->length > end) end = r->start + r->length;
    }
    return end;
}

short ScoreBuilder::x_for_time(CMeasure* m, int32_t start)
{
    // Multiplying before dividing keeps the integer result exact enough: with front 10, width 150
    // and length 1920, start 480 gives 20 + 480 * 120 / 1920 = 50.
    return (short)(m->front + 10 + start * (m->width - m->front - 20) / m->length);
}

short ScoreBuilder::pitch_of(short column, short staff, short y)
{
    CClef* c = in_force<CClef>(column, staff);
    short clef = c ? c->id : 1;
    // Three units make a step, so the bottom line, y 26, is place 8, eight steps below the top
    // line. The division by 7 below then splits the step into octave and degree.
    short place = (short)((y - 2) / 3);
    short step = (short)(45 + clef_constant(clef) - place);  // F5 on the treble top line
    short taba[TABA_SIZE];
    armure_to_taba(in_force<CKeySig>(column, staff), taba);
    short alteration = (64 - place >= 1 && 64 - place < TABA_SIZE) ? taba[64 - place] : 0;
    return (short)(step / 7 * 12 + tab_gamme_midi[step % 7] + alteration);
}

CNote* ScoreBuilder::place_note(short column, short staff, short y, short rythm, short voice, int32_t start)
{
    CMeasure* m = measure(column, staff);
    CNote* n = new CNote;
    n->y = y;
    // The head is snapped first, since the stem direction and pitch are read from the snapped y;
    // the stem is fitted last, once x, y and direction are set.
    n->adjust();
    n->rythm = rythm;
    // Each value code halves the length: 1 gives 1920, 3 gives 480, 4 gives 240.
    n->length = (short)(3840 >> rythm);
    n->start = (short)start;
    n->voice = voice;
    n->x = x_for_time(m, start);
    n->dir = n->y < 14 ? 1 : 0;
    n->pitch = pitch_of(column, staff, n->y);
    n->ajuster_hampe();
    m->add(n);
    return n;
}

CNote* ScoreBuilder::note(short column, short staff, short y, short rythm, short voice)
{
    return place_note(column, staff, y, rythm, voice, voice_time(measure(column, staff), voice));
}

CRest* ScoreBuilder::rest(short column, short staff, short rythm, short voice)
{
    CMeasure* m = measure(column, staff);
    CRest* r = new CRest;
    r->rythm = rythm;
    r->length = (short)(3840 >> rythm);
    r->start = (short)voice_time(m, voice);
    r->voice = voice;
    r->x = x_for_time(m, r->start);
    r->adjust();
    m->add(r);
    return r;
}

std::vector<CNote*> ScoreBuilder::chord(short column, short staff, std::initializer_list<short> ys, short rythm,
                                        short voice)
{
    // Taken once, before the loop: after the first note `voice_time` would already return that
    // note's end.
    int32_t start = voice_time(measure(column, staff), voice);
    std::vector<CNote*> notes;
    short cid = next_cid++;
    for (short y : ys) {
        CNote* n = place_note(column, staff, y, rythm, voice, start);
        n->cid = cid;
        notes.push_back(n);
    }
    return notes;
}

std::vector<CNote*> ScoreBuilder::triplet(short column, short staff, std::initializer_list<short> ys, short rythm,
                                          short voice)
{
    CMeasure* m = measure(column, staff);
    CNolet* t = new CNolet;
    t->mask = m->next_nolet_mask();
    std::vector<CNote*> notes;
    for (short y : ys) {
        CNote* n = place_note(column, staff, y, rythm, voice, voice_time(m, voice));
        // Shortened before the next pass asks for the voice's end: eighths of 240 become 160 and
        // start at 0, 160 and 320.
        n->length = (short)(n->length * t->n2 / t->n1);
        n->nmask = t->mask;
        notes.push_back(n);
    }
    m->add(t);
    // Comes after the notes carry the tuplet's mask and the tuplet is in the measure.
    m->adjust_nolet(t, 1);
    return notes;
}

CLyrics* ScoreBuilder::lyric(short column, short staff, CNote* note, const char* text, short verse)
{
    CMeasure* m = measure(column, staff);
    CLyrics* l = new CLyrics;
    l->lid = m->nouvel_id_paroles();
    l->x = note->x;
    l->text[verse - 1].set(text);
    // The shared id is what ties the syllable to its note.
    note->lid = l->lid;
    m->add(l);
    return l;
}
