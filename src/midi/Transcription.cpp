#include "midi/Transcription.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "editor/Editeur.h"
#include "editor/View.h"
#include "layout/UtilitairesGroupesAccords.h"
#include "layout/UtilitairesPartition.h"
#include "layout/MeasureScaling.h"
#include "midi/TranscriptionList.h"
#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/MusicGlobals.h"
#include "score/MusicSettings.h"
#include "score/Piste.h"
#include "score/Signatures.h"

namespace {

short normalise(int32_t v, int32_t n)
{
    return (short)(((v % n) + n) % n);
}

// The value code and dot that a length of `units` grid units is written with.
short valeur_rythmique(int32_t length, short unit, short G, short* dotted)
{
    int32_t D = unit > 0 ? length / unit : 0;
    int32_t m = 1;
    for (short r = G; r >= 0; r--, m *= 2) {
        if (D <= 5 * m / 4) {
            *dotted = 0;
            return r;
        }
        if (D <= 7 * m / 4) {
            *dotted = 1;
            return r;
        }
    }
    *dotted = 0;
    return G;
}

// The voice of the new notes and rests of column m, staff p.
short voix_transcription(Document* d, CMeasure* M, CUserPanel* up)
{
    short v = 1;
    if (up) {
        View* view = find_view(1, 0, d->cur_sub_doc, 1, 0);
        if (view && view->typ == 1 && static_cast<Editeur*>(view)->voice != 0) v = static_cast<Editeur*>(view)->voice;
    }
    if (!d->auto_erase) {
        short highest = 0;
        for (short i = 1; i <= M->total(); i++) {
            if (CNote* n = M->get_note_item(i)) highest = std::max(highest, n->voice);
            if (CRest* r = M->get_rest_item(i)) highest = std::max(highest, r->voice);
        }
        if (highest + 1 > v) v = (short)std::min(highest + 1, 8);
    }
    return v;
}

// Readies measure `M` of the transcribed staff to be written: the transcription assigns its
// voices and places its items itself, the checks after it (the ties among them) are made again,
// and the shortest rest follows its beat. The voice its new notes and rests take.
short commencer_mesure_transcrite(Document* d, CMeasure* M, CUserPanel* up)
{
    M->change_mes_flags(0, 0x70);
    M->change_mes_flags(3, 0);
    MINRESTVALUE = (short)(M->length_beat / 2);
    return voix_transcription(d, M, up);
}

// The steps of the major scale from each degree to the next.
constexpr short kMajorSteps[7] = {2, 2, 1, 2, 2, 2, 1};
// A note's recorded start or length when the note has none.
constexpr short kNotRecorded = 32000;

int32_t natural_pitch(int32_t line)
{
    const int32_t octave = line >= 0 ? line / 7 : -((6 - line) / 7);
    return 12 * octave + tab_gamme_midi[line - 7 * octave];
}

// The same pitch spelled on the line above (`up`) or the line below.
NoteSpelling spelling_on_next_line(NoteSpelling sp, bool up)
{
    if (up) return {(short)((sp.s + 1) % 7), (short)(sp.a - kMajorSteps[sp.s % 7])};
    const short s = (short)((sp.s + 6) % 7);
    return {s, (short)(sp.a + kMajorSteps[s])};
}

class Sortie {
public:
    Sortie(Document* d_, short m_, short p_, short target_, short v_, ListeTranscription& l_, TranscriptionRun& run_)
        : d(d_), m(m_), p(p_), target(target_), v(v_), l(l_), run(run_)
    {
        M = mesure_maitre(d, m, p);
        T = mesure_maitre(d, m, target);
        track = d->piste[p];
    }
    // Measure M, column m of staff p, written on its own staff.
    Sortie(Document* d_, CMeasure* M_, short m_, short p_, short v_, ListeTranscription& l_, TranscriptionRun& run_)
        : d(d_), m(m_), p(p_), target(p_), v(v_), l(l_), run(run_), M(M_), T(M_), track(d_->piste[p_])
    {}
    // Turns to measure M_, column m_ of the same staff, its new items in voice v_: the columns
    // of a silent run are written one after the other by one writer.
    void move_to(CMeasure* M_, short m_, short v_)
    {
        M = T = M_;
        m = m_;
        v = v_;
    }
    void clef_orthographe_effacement();
    // Takes the old notation out of the target measure when the document asks.
    void effacement();
    void objets();
    // Writes the list when it is a lone rest outside any chord and tuplet (a measure in which
    // the staff plays nothing) as `objets` would, without its bookkeeping for notes; false,
    // writing nothing, for any other list.
    bool silence();

private:
    // What a note entry plays: the pitch, velocities and spelling hint of its Note On, or of the
    // note tied into the measure.
    struct Source {
        short pitch = 60, velocity = 64, rec_vel = -1, hint = 0xFF;
    };
    Source source(const EntreeTranscription& x) const;
    short sounding(short written) const;
    // The place of a head of pitch P spelled `sp`.
    short y_of(short P, NoteSpelling sp) const;
    // The spellings of the notes of entries first..last, one chord; `y_of_source` holds the
    // place of the last note written for each Note On of the track.
    std::vector<NoteSpelling> chord_spellings(size_t first, size_t last, const std::map<short, short>& y_of_source);
    void note(const EntreeTranscription& x, short x_pos, short rythm, short dotted, NoteSpelling sp, short* y_out);
    // The width of the column once it has room for `n` entries: widened on every staff when
    // the document justifies and the measure is too narrow.
    short widened_width(short n);
    // Adds a rest for entry `x`: in the middle of a measure of width W when it stands `alone`.
    CRest* rest(const EntreeTranscription& x, short x_pos, short rythm, short dotted, bool alone, short W);
    short accidental_code(short a, short k);
    void lyrics(const EntreeTranscription& x, CNote* n);
    // Gives the syllables that the erased notes sang to the notes written again at their times.
    void syllables_sung_again();

    Document* d;
    short m, p, target, v;
    ListeTranscription& l;
    TranscriptionRun& run;
    CMeasure* M;
    CMeasure* T;
    Piste* track;
    short clef = 1;
    short K = 0;
    short key_clef = 1;
    short taba[TABA_SIZE] = {};
    Orthographe spelling{};
    // The syllables of the notes that the erasing took out of the measure.
    std::vector<SungSyllable> unsung;
};

void Sortie::clef_orthographe_effacement()
{
    // Clef from the mean written pitch.
    if (d->auto_clef && l.notes > 0) {
        short choice = (l.pitch_sum / l.notes == 0 || l.pitch_sum / l.notes >= 60) ? 1 : 2;
        CClef* first = nullptr;
        for (short i = 1; i <= T->total() && !first; i++) first = T->get_clef_item(i);
        if (first) {
            if (!(choice == 1 && first->id == 9)) first->id = choice;
        } else {
            // A bass clef already in force is not repeated in every measure.
            short in_force = run.clef_at(m, target);
            if ((choice == 2 && in_force != 2) || (choice == 1 && in_force != 1 && in_force != 9 && in_force != 10)) {
                CClef* c = new CClef;
                c->id = choice;
                T->insert(c, 1);
            }
        }
    }
    clef = run.clef_at(m, target);
    for (short i = 1; i <= T->total(); i++)
        if (CClef* c = T->get_clef_item(i)) clef = c->id;
    // Key and spelling.
    CKeySig* ks = run.key_at((short)(m + 1), p);
    short mode = 0;
    if (ks && ks->type != 2) {
        K = (short)std::max(-7, std::min<int>(ks->value, 7));
        mode = ks->mode;
    }
    armure_to_taba(ks, taba);
    key_clef = ks && ks->clef ? ks->clef : clef;
    spelling = orthographe_pour(d->contexte_alt_acc, mode);
    effacement();
}

void Sortie::effacement()
{
    unsung.clear();
    if (d->auto_erase)
        for (short i = T->total(); i >= 1; i--) {
            CDataObject* o = T->get_item(i);
            if (CNote* n = T->get_note_item(i); n && n->lid != 0)
                unsung.insert(unsung.begin(), SungSyllable{n->start, n->pitch, n->lid});
            if (T->get_note_item(i) || T->get_rest_item(i) || T->get_beams_item(i) || T->get_nolet_item(i)) {
                T->remove(i);
                delete o;
            }
        }
}

short Sortie::accidental_code(short a, short k)
{
    switch (a) {
    case 1: return k == -3 ? 4 : (k + 3 < 5 ? (short)(k + 4) : 0);
    case -1: return k == -3 ? 2 : (short)(k + 2);
    // A double alteration against the scale is one alteration on a line the key alters the
    // other way.
    case -2: return k == -3 ? 1 : (k - 2 >= -2 ? (short)(k + 1) : 0);
    case 2: return k == -3 ? 5 : (k + 2 <= 2 ? (short)(k + 5) : 0);
    default: return 0;
    }
}

void Sortie::lyrics(const EntreeTranscription& x, CNote* n)
{
    if (!x.pid || !d->tab_lyric) return;
    CLyrics* ly = new CLyrics;
    ly->lid = T->nouvel_id_paroles();
    ly->x = n->x;
    n->lid = ly->lid;
    for (short verse = 0; verse < 4; verse++) {
        short k = (short)(x.pid + verse);
        if (k > track->tot) break;
        MidiEvent& ev = track->event[k];
        if (ev.buf[0] != 2 || ev.buf[3] == 0xFF) break;
        ev.buf[3] = kSungLyric;
        short number = (short)(ev.buf[1] | (ev.buf[2] << 8));
        if (number < 0 || number > d->tot_lyric) break;
        char text[12];
        std::memcpy(text, d->tab_lyric + 12 * number, 11);
        text[11] = 0;
        size_t len = std::strlen(text);
        if (len > 0 && text[len - 1] == '-') {
            text[len - 1] = 0;
            ly->d[verse] = 1;
        }
        ly->text[verse].set(text);
    }
    T->add(ly);
}

Sortie::Source Sortie::source(const EntreeTranscription& x) const
{
    Source out;
    if (x.i > 0 && x.i <= track->tot) {
        const MidiEvent& on = track->event[x.i];
        out.pitch = on.buf[1];
        out.velocity = out.rec_vel = on.buf[2];
        out.hint = on.buf[3];
    } else if (x.i < 0 && (size_t)-x.i <= l.tenues.size()) {
        CNote* before = l.tenues[(size_t)-x.i - 1];
        out.pitch = before->pitch;
        out.velocity = before->velocity;
        out.rec_vel = before->rec_vel;
        for (short k = M->first_event; k >= 1 && k <= track->tot; k++) {
            const MidiEvent& ev = track->event[k];
            if (ev.buf[0] >= 0x80 && ev.buf[0] != 0xFF && ev.buf[1] == out.pitch && ev.buf[3] != 0xFF) {
                out.hint = ev.buf[3];
                break;
            }
        }
    }
    return out;
}

short Sortie::sounding(short written) const
{
    // A pitch moved out of the MIDI range by the instrument's transposition is brought back into it.
    short transpo = p <= d->tot_ins ? d->ins[p].transpo : 0;
    return (short)std::max(0, std::min(127, written - transpo));
}

short Sortie::y_of(short P, NoteSpelling sp) const
{
    // Where the note's `adjust` puts a head written at that line.
    return (short)((45 - (spelled_line(P, K, sp) - clef_constant(clef))) * 3 + 2);
}

std::vector<NoteSpelling> Sortie::chord_spellings(size_t first, size_t last, const std::map<short, short>& y_of_source)
{
    std::vector<short> pitches;
    std::vector<NoteSpelling> spellings;
    std::vector<bool> kept;
    for (size_t k = first; k <= last; k++) {
        const EntreeTranscription& x = l.e[k];
        const Source src = source(x);
        const short P = sounding(get_map_inverse(src.pitch, p));
        NoteSpelling sp = spell_pitch(P, K, spelling, src.hint);
        // A note tied from the one before stands on its line.
        short wanted = -32000;
        if (x.i < 0 && (size_t)-x.i <= l.tenues.size()) wanted = l.tenues[(size_t)-x.i - 1]->y;
        if (x.i > 0 && (x.divers & TR_TIE_IN) && y_of_source.count(x.i)) wanted = y_of_source.at(x.i);
        bool on_its_line = false;
        for (const NoteSpelling& other : {sp, spelling_on_next_line(sp, true), spelling_on_next_line(sp, false)})
            if (!on_its_line && y_of(P, other) == wanted) {
                sp = other;
                on_its_line = true;
            }
        pitches.push_back(P);
        spellings.push_back(sp);
        kept.push_back(on_its_line);
    }
    keep_chord_lines_apart(pitches, K, spellings, kept);
    return spellings;
}

void Sortie::note(const EntreeTranscription& x, short x_pos, short rythm, short dotted, NoteSpelling sp, short* y_out)
{
    CNote* n = new CNote;
    const Source src = source(x);
    short written = get_map_inverse(src.pitch, p);
    n->pitch = written;
    n->velocity = src.velocity;
    n->rec_vel = src.rec_vel;
    if (x.divers & TR_TIE_OUT) n->flags = 5;
    if (x.divers & TR_TIE_IN) n->flags = (short)(n->flags | 10);
    n->start = x.sq;
    n->length = x.dq;
    n->rec_start = x.s;
    n->rec_length = x.d;
    n->voice = v;
    n->x = x_pos;
    const short P = sounding(written);
    const short a = sp.a;
    const short y0 = (short)(spelled_line(P, K, sp) - clef_constant(clef));
    int32_t index = y0 + 19 + clef_constant(clef) - clef_constant(key_clef);
    short k = index >= 0 && index < TABA_SIZE ? taba[index] : 0;
    short code = (a >= -2 && a <= 2) ? accidental_code(a, k) : 0;
    n->y = (short)((45 - y0) * 3);
    n->adjust();
    // Against the accidental in force on the line: the last one written there before this note,
    // in the order in which the measure's notes are read back, a note of its own chord aside
    // (a crowded measure puts its notes a few units apart, so their places do not tell).
    short e = code == 0 && k != 0 ? (short)(k + 3) : code;
    CNote* earlier = nullptr;
    for (short i = 1; i <= T->total(); i++) {
        CNote* o = T->get_note_item(i);
        if (o && o->y == n->y && o->alt != 0 && !(x.acid != 0 && o->cid == x.acid)) earlier = o;
    }
    if (!earlier)
        n->alt = code;
    else if (earlier->alt == e)
        n->alt = 0;
    else if (e == 0 && earlier->alt != 3)
        n->alt = 3;
    else
        n->alt = e;
    n->rythm = rythm;
    if (dotted) {
        n->point = 1;
        n->adjust();
    }
    if (x.acid) n->cid = x.acid;
    lyrics(x, n);
    T->add(n);
    *y_out = n->y;
}

short Sortie::widened_width(short n)
{
    if (!(d->auto_justi && d->larg_just_fct && T->width - T->front - 9 < 12 * n)) return T->width;
    const short W = (short)(12 * n + T->front + 9);
    Systeme* sys = d->sys[1];
    for (short s = 1; s <= sys->tot_por; s++) {
        Portee* staff = d->por[sys->por[s]];
        if (m > staff->tot_mes) continue;
        short mn = staff->mes[m];
        short old = d->mes[mn]->width;
        d->mes[mn]->width = W;
        // A measure still empty (the staves that continue a long part, before their turn)
        // has nothing to move: it is only marked to be laid out again.
        if (d->mes[mn]->total() == 0)
            d->mes[mn]->change_mes_flags(0, 0x70);
        else
            scale_measure_at(mn, m, s, old, W);
    }
    return W;
}

CRest* Sortie::rest(const EntreeTranscription& x, short x_pos, short rythm, short dotted, bool alone, short W)
{
    CRest* r = new CRest;
    r->voice = v;
    r->start = x.sq;
    r->length = x.dq;
    if (alone) {
        r->x = (short)((W - T->front) / 2 + T->front + 3);
        r->rythm = 1;
    } else {
        r->x = x_pos;
        r->rythm = rythm;
        r->point = dotted;
    }
    r->y = r->rythm <= 1 ? 13 : r->rythm == 2 ? 15 : 24;
    T->add(r);
    return r;
}

bool Sortie::silence()
{
    if (l.e.size() != 1 || !l.triolets.empty()) return false;
    const EntreeTranscription& x = l.e.front();
    if (!(x.divers & TR_REST) || x.acid) return false;
    rest(x, 0, 1, 0, true, widened_width(1));
    return true;
}

void Sortie::objets()
{
    const short n = (short)l.e.size();
    const short W = widened_width(n);
    for (Triolet& tr : l.triolets)
        if (tr.first > 0 && l.in_chord((size_t)tr.first - 1, (size_t)tr.first))
            tr.first = (short)l.chord_first((size_t)tr.first);
    struct Place {
        short x, y;
        bool made;
    };
    // Where each entry went, for the tuplet brackets alone: most measures have none (the
    // silent ones among them), and they go without the list.
    std::vector<Place> places(l.triolets.empty() ? 0 : (size_t)n, {0, 0, false});
    auto placed = [&](short i, short x_pos, short y) {
        if (!places.empty()) places[(size_t)i] = {x_pos, y, true};
    };
    std::vector<NoteSpelling> spellings;
    std::map<short, short> y_of_source;
    for (short i = 0; i < n; i++) {
        const EntreeTranscription& x = l.e[(size_t)i];
        short unit = (x.divers & TR_TRIPLET) ? l.t : l.g;
        short dotted = 0;
        // A rest alone fills the measure as a whole rest, whatever its length.
        const bool whole_rest = n == 1 && (x.divers & TR_REST);
        short rythm = whole_rest ? 1 : valeur_rythmique(x.dq, unit, l.G, &dotted);
        short x_pos = (short)((int32_t)(W - T->front - 9) * i / n + T->front + 3);
        if (x.divers & TR_REST) {
            const CRest* r = rest(x, x_pos, rythm, dotted, whole_rest, W);
            placed(i, r->x, r->y);
        } else {
            const size_t first = l.chord_first((size_t)i);
            if (first == (size_t)i) spellings = chord_spellings(first, l.chord_last(first), y_of_source);
            short y = 0;
            note(x, x_pos, rythm, dotted, spellings[(size_t)i - first], &y);
            if (x.i > 0) y_of_source[x.i] = y;
            placed(i, x_pos, y);
        }
    }
    float size = p <= d->tot_ins ? d->ins[p].staff_size / 100.0f : 1.0f;
    for (short i = 0; i < n; i++) {
        short id = l.e[(size_t)i].acid;
        if (id && (i == 0 || l.e[(size_t)i - 1].acid != id)) calcul_accord(T, &id, size);
    }
    for (const Triolet& tr : l.triolets) {
        if (tr.first < 0 || tr.last >= n || !places[(size_t)tr.first].made || !places[(size_t)tr.last].made) continue;
        Place a = places[(size_t)tr.first], b = places[(size_t)tr.last];
        CNolet* t = new CNolet;
        t->x = a.x;
        t->y = (short)(a.y + 12);
        t->dx1 = (short)(b.x + 4 - a.x);
        t->dy1 = (short)(b.y - a.y);
        t->dx2 = (short)(t->dx1 / 2);
        t->dy2 = (short)(t->dy1 / 2 + 16);
        t->mask = T->next_nolet_mask();
        T->insert(t, 1);
        // Only the notes and rests of this transcription's voice join the bracket.
        for (short i = 1; i <= T->total(); i++) {
            if (CNote* o = T->get_note_item(i))
                if (o->voice == v && o->x >= a.x && o->x <= b.x) o->nmask = t->mask;
            if (CRest* o = T->get_rest_item(i))
                if (o->voice == v && o->x >= a.x && o->x <= b.x) o->nmask = t->mask;
        }
        T->adjust_nolet(t, d->ajuster_nolet_vertical);
    }
    syllables_sung_again();
}

void Sortie::syllables_sung_again()
{
    if (unsung.empty()) return;
    std::vector<WrittenNote> written;
    std::vector<CNote*> notes;
    for (short i = 1; i <= T->total(); i++)
        if (CNote* n = T->get_note_item(i)) {
            written.push_back(WrittenNote{n->start, n->pitch, false});
            notes.push_back(n);
        }
    auto lyrics_of = [&](short lid) -> short {
        for (short i = 1; i <= T->total(); i++)
            if (CLyrics* ly = T->get_lyrics_item(i); ly && ly->lid == lid) return i;
        return 0;
    };
    auto unsung_lid = [&](short lid) {
        return std::any_of(unsung.begin(), unsung.end(), [&](const SungSyllable& s) { return s.lid == lid; });
    };
    for (const SungSyllable& s : unsung) {
        const int k = singer_of_syllable(written, s.start, s.pitch);
        if (k < 0) continue;
        // The syllables that the track's events gave the notes of that time (a track made again
        // from the notation) repeat those the notation holds: the notation's stay.
        for (CNote* other : notes)
            if (other->start == s.start && other->lid != 0 && !unsung_lid(other->lid)) {
                if (short i = lyrics_of(other->lid)) {
                    CDataObject* o = T->get_item(i);
                    T->remove(i);
                    delete o;
                }
                other->lid = 0;
            }
        CNote* n = notes[(size_t)k];
        n->lid = s.lid;
        written[(size_t)k].sings = true;
        if (short i = lyrics_of(s.lid)) T->get_lyrics_item(i)->x = n->x;
    }
    unsung.clear();
}

}  // namespace

int singer_of_syllable(const std::vector<WrittenNote>& notes, int32_t start, short pitch)
{
    int first = -1;
    for (size_t k = 0; k < notes.size(); k++) {
        if (notes[k].sings || notes[k].start != start) continue;
        if (notes[k].pitch == pitch) return (int)k;
        if (first < 0) first = (int)k;
    }
    return first;
}

Orthographe orthographe_pour(short preferences, short mode)
{
    Orthographe o;
    for (short c = 0; c < 12; c++) {
        o.deg[c] = tab_deg[c];
        o.acc[c] = tab_acc[c];
    }
    short bits = (short)(mode == 2 ? preferences >> 5 : mode == 3 ? preferences >> 10 : preferences);
    static const short pitch_class[5] = {1, 3, 6, 8, 10};
    static const short sharp_step[5] = {0, 1, 3, 4, 5};
    for (short b = 0; b < 5; b++) {
        bool flat = bits & (1 << b);
        o.deg[pitch_class[b]] = (short)(flat ? sharp_step[b] + 1 : sharp_step[b]);
        o.acc[pitch_class[b]] = (short)(flat ? -1 : 1);
    }
    return o;
}

NoteSpelling spell_pitch(short P, short K, const Orthographe& o, short hint)
{
    const short c = normalise(P - 7 * K, 12);
    NoteSpelling sp{o.deg[c], o.acc[c]};
    if (hint != 0xFF && hint - 4 * K >= 0) {
        const short s = (short)(hint - 4 * K);
        sp.a = (short)((P - 7 * K - 12 * (s / 7)) - tab_gamme_midi[s % 7]);
        sp.s = (short)(s % 7);
        return sp;
    }
    // The preferences name a degree of the key; where that degree is one the key already raises
    // (or lowers) the sign would be doubled: the neighbouring line writes the pitch with one
    // sign or none (G natural, not F double sharp, in E major).
    if (std::abs(written_alteration(P, K, sp)) == 2) {
        const NoteSpelling other = spelling_on_next_line(sp, sp.a > 0);
        if (std::abs(written_alteration(P, K, other)) <= 1) sp = other;
    }
    return sp;
}

short spelled_line(short P, short K, NoteSpelling sp)
{
    // The octave whose natural note of that letter lies nearest the pitch (a B sharp lies an
    // octave below its C, a C flat an octave above its B).
    const short letter = normalise(4 * K + sp.s, 7);
    const int32_t from_natural = P - tab_gamme_midi[letter] + 6;
    const int32_t octave = from_natural >= 0 ? from_natural / 12 : -((11 - from_natural) / 12);
    return (short)(7 * octave + letter);
}

short written_alteration(short P, short K, NoteSpelling sp)
{
    const short line = spelled_line(P, K, sp);
    const short letter = normalise(line, 7);
    return (short)(P - (12 * ((line - letter) / 7) + tab_gamme_midi[letter]));
}

void keep_chord_lines_apart(const std::vector<short>& pitches, short K, std::vector<NoteSpelling>& spellings,
                            const std::vector<bool>& kept)
{
    const size_t n = std::min({pitches.size(), spellings.size(), kept.size()});
    auto line = [&](size_t i, NoteSpelling sp) { return spelled_line(pitches[i], K, sp); };
    auto taken = [&](size_t i, short at) {
        for (size_t j = 0; j < n; j++)
            if (j != i && pitches[j] != pitches[i] && line(j, spellings[j]) == at) return true;
        return false;
    };
    // Note i moves to the line its accidental points to, with a single accidental there; or,
    // when that leaves lines shared (`freely`), a natural too, and either way with up to a
    // double accidental.
    auto move = [&](size_t i, bool freely) {
        if (kept[i]) return false;
        const int32_t altered = pitches[i] - natural_pitch(line(i, spellings[i]));
        if (altered == 0 && !freely) return false;
        for (bool up : {altered >= 0, altered < 0}) {
            if (!freely && up != (altered > 0)) continue;
            const NoteSpelling other = spelling_on_next_line(spellings[i], up);
            const short to = line(i, other);
            if (std::abs(pitches[i] - natural_pitch(to)) > (freely ? 2 : 1) || std::abs(other.a) > 2 || taken(i, to))
                continue;
            spellings[i] = other;
            return true;
        }
        return false;
    };
    for (bool freely : {false, true})
        for (size_t i = 0; i < n; i++)
            for (size_t j = i + 1; j < n; j++)
                if (pitches[j] != pitches[i] && line(i, spellings[i]) == line(j, spellings[j]))
                    if (!move(j, freely)) move(i, freely);
}

short silent_run_end(const std::vector<short>& events, short from, short last, bool tied_in)
{
    auto holds = [&](short c) { return c >= 1 && (size_t)c < events.size() && events[(size_t)c] > 0; };
    if (tied_in || from < 1 || (size_t)from >= events.size() || holds((short)(from - 1))) return (short)(from - 1);
    short end = (short)(from - 1);
    while (end < last && (size_t)end + 1 < events.size() && !holds((short)(end + 1))) end++;
    return end;
}

bool transcrire_mesures_muettes(short first, short last, short p, CUserPanel* up, TranscriptionRun& run)
{
    Document* d = doc;
    if (!d || p < 1 || p > d->tot_piste || !d->piste[p]) return false;
    // A hand split writes to the staves around from the track's notes: those columns go one by
    // one.
    if ((d->split_sup && p != 1) || (d->split_inf && p != d->tot_piste)) return false;
    ListeTranscription l;  // its lists keep their room from one column to the next
    // The silent list of the measure before serves again for a measure of the same length and
    // beat: only tuplet brackets, which the writing renumbers, make it be read afresh.
    bool loaded = false;
    const Portee* staff = portee_maitre(d, p);
    Sortie out(d, nullptr, first, p, 1, l, run);
    for (short m = first; m <= last; m++) {
        CMeasure* M = mesure_de_portee(d, staff, m);
        if (!M) continue;
        const short v = commencer_mesure_transcrite(d, M, up);
        const short L = (short)std::min<int32_t>(M->length, 32000);
        const short beat = M->length_beat > 0 ? M->length_beat : 480;
        l.carry = m < run.carry_until;
        if (!loaded || L != l.L || beat != l.beat || !l.triolets.empty()) {
            l.e.clear();
            l.triolets.clear();
            l.L = L;
            l.beat = beat;
            run.silent_measure(l);
            loaded = true;
        }
        out.move_to(M, m, v);
        out.effacement();
        if (!out.silence()) out.objets();
        verifier_tenues_mesure(M, m, p);
    }
    d->modif = 1;
    return true;
}

void jouer_comme_ecrit(CMeasure* m)
{
    for (short i = 1; m && i <= m->total(); i++)
        if (CNote* n = m->get_note_item(i)) n->rec_start = n->rec_length = kNotRecorded;
}

void transcrire_une_mesure(short m, short p, float, float, CUserPanel* up, TranscriptionRun* run)
{
    TranscriptionRun own;
    if (!run) run = &own;
    Document* d = doc;
    if (!d || p < 1 || p > d->tot_piste || !d->piste[p]) return;
    CMeasure* M = mesure_maitre(d, m, p);
    if (!M) return;
    const short v = commencer_mesure_transcrite(d, M, up);
    for (short pass = 1; pass <= 3; pass++) {
        short target = p;
        if (pass == 1) {
            if (!d->split_sup || p == 1) continue;
            target = (short)(p - 1);
        } else if (pass == 3) {
            if (!d->split_inf || p == d->tot_piste) continue;
            target = (short)(p + 1);
        }
        CMeasure* T = mesure_maitre(d, m, target);
        if (!T) continue;
        if (T != M) T->change_mes_flags(3, 0x70);
        ListeTranscription l;
        l.L = (short)std::min<int32_t>(M->length, 32000);
        l.beat = T->length_beat > 0 ? T->length_beat : 480;
        collecter_notes(l, m, p, target, pass, run);
        l.carry = m < run->carry_until;
        const bool silent = run->silent_measure(l);
        if (!silent) quantifier_liste(l);
        run->carried.insert(l.carried.begin(), l.carried.end());
        Sortie out(d, m, p, target, v, l, *run);
        out.clef_orthographe_effacement();
        if (!silent) triolets_et_durees(l);
        out.objets();
        verifier_tenues_notes(m, target);
    }
    d->modif = 1;
}
