#include "midi/MidiImport.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "framework/CApplication.h"
#include "framework/UserInput.h"
#include "midi/CMidi.h"
#include "midi/SmfContainer.h"
#include "platform/Cp1252.h"
#include "platform/FileSystem.h"
#include "score/CKeySig.h"
#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/DocumentServices.h"
#include "score/MusicGlobals.h"
#include "score/Piste.h"
#include "score/StructureSlots.h"
#include "score/Synthe.h"
#include "score/ValueRanges.h"

namespace {

const char* last_error = nullptr;

// A score holds at most this many measures and staves; a file that needs more is refused.
constexpr int MAX_MEASURE_SLOTS = 32000;
constexpr short MAX_STAVES = 255;

const char* const TOO_LONG = "Le fichier MIDI est trop long pour une partition.";
const char* const TOO_MANY_STAVES = "Le fichier MIDI demande trop de port\xE9"
                                    "es.";

struct Failure {
    const char* why;
};

class Importer {
public:
    Importer(Document* d_, const SmfHeader& h_, int32_t size) : d(d_), h(h_), total_bytes(size) {}

    void read_track(short t, SmfBytes b);
    void finish();
    // A ".kar" file: its text events (not its "@" header lines) are the lyrics.
    bool karaoke = false;
    // Progress of the read, from where `b` stands in the whole file.
    void progress(const SmfBytes& b)
    {
        if (box && total_bytes > 0) application->do_patience((short)((int64_t)(b.p - base) * 100 / total_bytes));
    }
    const unsigned char* base = nullptr;
    bool box = false;
    // Per staff, the staff that took what its full track could not (0: none).
    const std::vector<short>& continuations() const { return overflow; }

private:
    Portee* staff(short s) { return d->por[d->sys[1]->por[s]]; }
    CMeasure* measure(short column, short s) { return mesure_maitre(d, column, s); }
    // A new staff with its instrument and track, as many measures long as the others.
    void add_staff();
    // Appends to staff s a new measure of that length, at the column after its last one.
    CMeasure* append_measure(short s, int32_t length);
    void add_column(int32_t length);
    // A free slot of the measure array, searched from after the last one taken (the import
    // only ever takes slots).
    short measure_slot()
    {
        if (!make_measure_space(d)) return 0;
        for (short i = free_hint; i <= d->max_mes; i++)
            if (!d->mes[i]) {
                d->tot_mes++;
                free_hint = (short)(i + 1);
                return i;
            }
        return nouvelle_mesure(d);
    }
    short free_hint = 1;
    bool put(short s, int32_t time, const unsigned char* bytes, short length);
    // Whether staff s's track takes `events` more events and keeps room for the Note Offs of
    // the notes it holds that still sound (a Note On needs two: itself and its Note Off).
    bool room(short s, int events = 1) const { return d->piste[s]->tot + open_notes(s) + events <= PISTE_MAX_EVENTS; }
    int open_notes(short s) const { return s < (short)sounding_on.size() ? sounding_on[(size_t)s] : 0; }
    // The staff of the messages of `channel` in the current track, made when first needed.
    short channel_target(short s, int channel, const SmfBytes& b);
    // The staff that takes a message of `events` events sent to staff s: s, or when its track
    // is full the first of the staves that continue it with room, added when none has.
    short staff_with_room(short s, int events);
    void place_message(short s, int32_t time, const unsigned char* m);
    // Ends, at `time`, every note of the track that was never released.
    void release_all(int32_t time);
    bool anything_sounding() const;
    // Makes the measures up to `time` and moves the current measure to it.
    void advance_to(int32_t time, short s, const SmfBytes& b);
    void time_signature(short s, int nn, int dd);
    // Whether a measure of column c holds a time signature.
    bool signature_in_column(short c);
    // The measures up to the last event read, in their lengths once every track is read.
    void keep_measures_to_last_event();
    void key_signature(short s, int sf, int mi);
    void tempo_change(short s, int32_t time, int32_t us);
    void lyric(short s, int32_t time, const SmfBytes& text);

    Document* d;
    SmfHeader h;
    int32_t total_bytes;
    short channel_staff[16] = {1};
    short staves = 1;
    short measures_created = 1;
    int32_t last_event = 0;  // the time of the last event of the longest track
    bool opening_tempo_seen = false;  // a tempo at the start of the file
    short lyric_staff = 0;
    // Format 1: the staff of each channel of the current track (0: none yet). The track's
    // first channel plays on the track's staff; each further channel gets a staff of its own,
    // so that it keeps its channel and its instrument.
    short track_channel_staff[16] = {};
    // Format 1: whether the current track's staff already plays a channel of the track before it
    // (the first two tracks share staff 1, the first one being a tempo track as a rule). Its name
    // then goes to the staff its first channel plays on, not over the name of the music already
    // there: held in `own_name` until that staff is known.
    bool staff_taken = false;
    std::string own_name;
    short own_staff = 0;  // the staff of the current track's first channel (0: none yet)
    // Per staff, the channel it plays (-1: none yet) and the staff that takes what its full
    // track cannot (0: none yet).
    std::vector<short> staff_channel = std::vector<short>(2, -1);
    // Per staff, the track it was made for: the one track of format 0, in format 1 the track's
    // index (the first two tracks share staff 1).
    std::vector<short> staff_track = std::vector<short>(2, 0);
    short reading_track = 0;
    std::vector<short> overflow = std::vector<short>(2, 0);
    // Per staff, for a message of one event and for a Note On (two), the staff of its chain
    // that took the last such message (0: none yet): those before it are full.
    std::vector<short> first_with_room[2] = {std::vector<short>(2, 0), std::vector<short>(2, 0)};
    // The notes sounding in the current track: for each channel and pitch, the staves that
    // hold their Note Ons, first struck first; and per staff, how many.
    std::vector<short> sounding[16][128];
    std::vector<int> sounding_on = std::vector<int>(2, 0);
    // The current track's measure.
    short cur = 1;
    int32_t cur_start = 0, cur_length = 1920;
};

// A track's name as its staff's instrument name (30 characters at most) and short name (8).
void name_instrument(Ins& ins, const std::string& name)
{
    const size_t full = std::min<size_t>(name.size(), 30), shortened = std::min<size_t>(name.size(), 8);
    std::memcpy(ins.nom, name.data(), full);
    ins.nom[full] = 0;
    std::memcpy(ins.abrege, name.data(), shortened);
    ins.abrege[shortened] = 0;
}

// Measure m, appended after `model` or copied from it, counts the beats of `model` when its
// length holds a whole number of them: the measures a file's length adds keep the metre of the
// time signature in force, as its first measure shows it, and are written and beamed alike.
void keep_metre(CMeasure* m, const CMeasure* model)
{
    if (!model || model->length_beat < 1 || m->length % model->length_beat != 0) return;
    m->length_beat = model->length_beat;
    m->tot_beat = (short)std::min<int32_t>(m->length / model->length_beat, SHRT_MAX);
}

CMeasure* Importer::append_measure(short s, int32_t length)
{
    if (d->tot_mes >= MAX_MEASURE_SLOTS) throw Failure{TOO_LONG};
    Portee* p = staff(s);
    if (p->tot_mes >= p->max_mes) {
        // Grown by a share of itself: a staff of thousands of measures is copied a few times.
        const int32_t room = std::min<int32_t>(p->tot_mes + std::max(10, p->tot_mes / 2), MAX_MEASURE_SLOTS);
        Portee* bigger = nouveau_portee((short)room);
        bigger->tot_mes = p->tot_mes;
        std::memcpy(&bigger->mes[1], &p->mes[1], (size_t)p->tot_mes * sizeof(short));
        std::free(p);
        d->por[d->sys[1]->por[s]] = p = bigger;
    }
    CMeasure* first = measure(1, s);
    CMeasure* last = p->tot_mes >= 1 ? measure(p->tot_mes, s) : nullptr;
    short slot = measure_slot();
    if (!slot) throw Failure{TOO_LONG};
    CMeasure* m = d->mes[slot] = new CMeasure;
    m->width = 150;
    m->start_bar = m->end_bar = 1;
    m->x = m->px = 0;
    m->y = m->py = first ? first->y : 0;
    m->length = length;
    m->id = d->next_meas_id++;
    m->change_mes_flags(0x73, 0);
    keep_metre(m, last);
    p->mes[++p->tot_mes] = slot;
    return m;
}

void Importer::add_column(int32_t length)
{
    measures_created++;
    for (short s = 1; s <= d->tot_piste; s++) append_measure(s, length);
}

void Importer::add_staff()
{
    if (d->tot_piste >= MAX_STAVES) throw Failure{TOO_MANY_STAVES};
    if (!ajouter_piste_portee_midi(&staves, 0)) throw Failure{TOO_MANY_STAVES};
    short s = d->tot_piste;
    staff_channel.resize((size_t)s + 1, -1);
    staff_track.resize((size_t)s + 1, 0);
    staff_track[(size_t)s] = reading_track;
    overflow.resize((size_t)s + 1, 0);
    for (std::vector<short>& from : first_with_room) from.resize((size_t)s + 1, 0);
    sounding_on.resize((size_t)s + 1, 0);
    // Its measures follow those of the first staff, with a copy of their opening signatures
    // when the score repeats them on every staff.
    for (short c = 1; c <= measures_created; c++) {
        CMeasure* model = measure(c, 1);
        CMeasure* m = append_measure(s, model->length);
        keep_metre(m, model);
        m->width = model->width;
        m->front = model->front;
        if (!d->entete_mesure_automatique) continue;
        bool time = false, key = false;
        for (short i = 1; i <= model->total(); i++) {
            CDataObject* item = model->get_item(i);
            bool is_time = object_as<CTimeSig>(item) != nullptr, is_key = object_as<CKeySig>(item) != nullptr;
            if ((is_time && !time) || (is_key && !key)) m->add(item->duplicate());
            time = time || is_time;
            key = key || is_key;
        }
    }
}

bool Importer::put(short s, int32_t time, const unsigned char* bytes, short length)
{
    Piste* t = d->piste[s];
    short before = t->tot;
    t = d->piste[s] = inserer_dans_piste(time, length, (char*)bytes, t);
    return t->tot > before;
}

short Importer::channel_target(short s, int channel, const SmfBytes& b)
{
    if (h.format == 0) {
        short& mapped = channel_staff[channel];
        if (!mapped) {
            progress(b);
            add_staff();
            mapped = d->tot_piste;
        }
        return mapped;
    }
    short& mapped = track_channel_staff[channel];
    if (!mapped) {
        if (staff_channel[(size_t)s] < 0 || staff_channel[(size_t)s] == channel) {
            mapped = s;
        } else {
            progress(b);
            add_staff();
            mapped = d->tot_piste;
            Ins& ins = d->ins[mapped];
            std::memcpy(ins.nom, d->ins[s].nom, sizeof ins.nom);
            std::memcpy(ins.abrege, d->ins[s].abrege, sizeof ins.abrege);
        }
        if (!own_staff) {
            own_staff = mapped;
            if (!own_name.empty()) name_instrument(d->ins[mapped], own_name);
            own_name.clear();
        }
    }
    return mapped;
}

short Importer::staff_with_room(short s, int events)
{
    // A staff without room never has room again: a Note Off takes the room its Note On kept,
    // any other message more. So the walk along the staves that continue s starts where the
    // last one for as many events stopped, instead of at s for every message of a long part.
    std::vector<short>& from = first_with_room[events - 1];
    short target = from[(size_t)s] ? from[(size_t)s] : s;
    while (!room(target, events)) {
        if (!overflow[(size_t)target]) {
            add_staff();
            overflow[(size_t)target] = d->tot_piste;
        }
        target = overflow[(size_t)target];
    }
    from[(size_t)s] = target;
    return target;
}

void Importer::place_message(short s, int32_t time, const unsigned char* m)
{
    int channel = m[0] & 0x0F;
    short canal = (short)(channel + 1);
    int kind = m[0] & 0xF0;
    bool on = kind == 0x90 && m[2] > 0, off = kind == 0x80 || (kind == 0x90 && m[2] == 0);
    std::vector<short>& held = sounding[channel][m[1] & 0x7F];
    if (off && !held.empty()) {
        // The Note Off ends the earliest note of that pitch still sounding, on its staff
        // (which kept room for it).
        short o = held.front();
        held.erase(held.begin());
        sounding_on[(size_t)o]--;
        put(o, time, m, 3);
        lyric_staff = o;
        return;
    }
    const short target = staff_with_room(s, on ? 2 : 1);
    d->ins[target].canal = canal;
    staff_channel[(size_t)target] = (short)channel;
    put(target, time, m, 3);
    lyric_staff = target;
    if (on) {
        held.push_back(target);
        sounding_on[(size_t)target]++;
    }
}

void Importer::release_all(int32_t time)
{
    for (int channel = 0; channel < 16; channel++)
        for (int pitch = 0; pitch < 128; pitch++) {
            std::vector<short>& held = sounding[channel][pitch];
            for (short o : held) {
                unsigned char m[3] = {(unsigned char)(0x80 | channel), (unsigned char)pitch, 0};
                put(o, time, m, 3);
                sounding_on[(size_t)o]--;
            }
            held.clear();
        }
}

// Deletes the measure's items of kind T.
template <class T> void remove_items(CMeasure* m)
{
    for (short i = m->total(); i >= 1; i--)
        if (object_as<T>(m->get_item(i))) {
            delete m->get_item(i);
            m->remove(i);
        }
}

// The beat of a file's time signature whose denominator is 2 to the power `dd`, in ticks; an
// unknown power stands for the quarter note.
short signature_beat(int dd)
{
    static const short denominators[] = {1, 2, 4, 8, 16, 32};
    return (short)(1920 / (dd >= 0 && dd <= 5 ? denominators[dd] : 4));
}

void Importer::time_signature(short s, int nn, int dd)
{
    const short beat = signature_beat(dd);
    const short denom = (short)(1920 / beat);
    cur_length = beat * nn;
    CTimeSig* sig = new CTimeSig;
    sig->x = 10;
    sig->upper[1] = (short)nn;
    sig->lower[1] = denom;
    short last = h.format == 1 ? s : d->tot_piste;
    for (short k = 1; k <= last; k++) {
        CMeasure* m = measure(cur, k);
        if (!m) continue;
        if (h.format == 1) remove_items<CTimeSig>(m);
        m->add(k == last ? sig : sig->duplicate());
    }
    if (last < 1) delete sig;
    // The metre holds from here to the next signature, in the measures a track read before this
    // one made already (in the 4/4 a file starts in, or a metre it left), on every staff.
    for (short c = cur; c <= measures_created; c++) {
        if (c > cur && signature_in_column(c)) break;
        for (short k = 1; k <= d->tot_piste; k++)
            if (CMeasure* m = measure(c, k)) {
                m->length = cur_length;
                m->tot_beat = (short)nn;
                m->length_beat = beat;
            }
    }
}

bool Importer::signature_in_column(short c)
{
    for (short k = 1; k <= d->tot_piste; k++)
        if (CMeasure* m = measure(c, k))
            for (short i = 1; i <= m->total(); i++)
                if (object_as<CTimeSig>(m->get_item(i))) return true;
    return false;
}

void Importer::key_signature(short s, int sf, int mi)
{
    CKeySig* key = new CKeySig;
    key->mode = mi == 0 ? kMajorKeyMode : kMinorKeyMode;
    key->type = 1;
    key->value = (short)sf;
    key->clef = 1;
    short count = (short)std::abs(sf);
    for (short k = 0; k < count; k++)
        key->add_accidental((short)(k * 6), sf > 0 ? tab_clef_diese[1][k + 1] : tab_clef_bemol[1][k + 1],
                            sf > 0 ? 4 : 2);
    short first = h.format == 1 ? s : 1, last = h.format == 1 ? s : d->tot_piste;
    bool placed = false;
    for (short k = first; k <= last; k++) {
        CMeasure* m = measure(cur, k);
        if (!m) continue;
        // In format 1 the tempo track and the staff's own track often both give the key: the
        // measure keeps one key signature, the last given, as it keeps one time signature.
        if (h.format == 1) remove_items<CKeySig>(m);
        m->add(k == last ? key : key->duplicate());
        placed = placed || k == last;
    }
    if (!placed) delete key;
}

void Importer::tempo_change(short s, int32_t time, int32_t us)
{
    // Ticks of real time (a time-code division) keep their own speed; a tempo of 0 is none,
    // but the tempo it stands for is the default one, so that a later change stays later.
    // The tempo at the start is the score's; before a file's first tempo the format's 120
    // holds, so a first tempo later on is a change at its place.
    if (h.time_code) return;
    bool first = time == 0 && !opening_tempo_seen;
    if (time == 0) opening_tempo_seen = true;
    if (us <= 0) return;
    unsigned char e[4];
    tempo_event_bytes(us, e);
    if (first) {
        const short bpm = (short)(e[1] * 256 + e[2]);  // to the nearest whole beat
        d->tempo = bpm;
        if (application && application->midi) application->midi->tempo = bpm;
        // A tempo between whole beats keeps its hundredths in an event at its place.
        if (e[3] == 0) return;
    }
    for (short k = s; k <= d->tot_piste; k++)
        if (room(k) && put(k, time, e, 4)) return;
}

// A karaoke file's words, in its lyric events as in its text events, start a new line with "/"
// and a new paragraph with a backslash before the syllable: the mark is not sung.
void skip_line_mark(SmfBytes* text)
{
    if (text->left() > 0 && (*text->p == '/' || *text->p == '\\')) text->p++;
}

void Importer::lyric(short s, int32_t time, const SmfBytes& text)
{
    if (d->tot_lyric >= LYRIC_MAX) return;
    short n = ++d->tot_lyric;
    char* slot = d->tab_lyric + 12 * n;
    const std::string sung = platform::text_in_code_page(std::string((const char*)text.p, (size_t)text.left()));
    const int length = std::min((int)sung.size(), 11);
    std::memcpy(slot, sung.data(), (size_t)length);
    slot[length] = 0;
    // Sung on the staff that the track played on last, or before it played on the track's.
    short target = lyric_staff ? lyric_staff : s;
    while (!room(target) && overflow[(size_t)target]) target = overflow[(size_t)target];
    if (!room(target)) return;
    unsigned char e[4] = {2, (unsigned char)(n & 0xFF), (unsigned char)(n >> 8), 0};
    put(target, time, e, 4);
}

void Importer::advance_to(int32_t time, short s, const SmfBytes& b)
{
    while (cur_start + cur_length <= time) {
        cur++;
        cur_start += cur_length;
        if (cur > measures_created) {
            progress(b);
            add_column(cur_length);
        }
        cur_length = measure(cur, s)->length;
    }
}

bool Importer::anything_sounding() const
{
    for (const auto& channel : sounding)
        for (const std::vector<short>& held : channel)
            if (!held.empty()) return true;
    return false;
}

void Importer::read_track(short t, SmfBytes b)
{
    int running = 0;
    int64_t tick = 0;
    int32_t time = 0, last_time = 0;
    cur = 1;
    cur_start = 0;
    cur_length = t == 0 ? 1920 : measure(1, 1)->length;
    std::fill(std::begin(track_channel_staff), std::end(track_channel_staff), 0);
    lyric_staff = 0;
    reading_track = h.format == 1 ? std::max<short>(t, 1) : 0;
    if (t == 0) staff_track[1] = reading_track;
    short s = 1;
    staff_taken = h.format == 1 && t >= 1 && staff_channel[1] >= 0;
    own_name.clear();
    own_staff = 0;
    if (h.format == 1 && t >= 2) {
        progress(b);
        add_staff();
        s = d->tot_piste;
    }
    while (b.left() > 0) {
        int32_t delta;
        read_var_len(&delta, b);
        if (delta < 0)
            throw Failure{"Une dur\xE9"
                          "e du fichier MIDI est endommag\xE9"
                          "e."};
        tick += delta;
        time = smf_time(tick, h);
        if (time < 0) throw Failure{TOO_LONG};
        int status = b.byte();
        int type = status == 0xFF ? b.byte() : -1;
        int32_t length = 0;
        if (status == 0xFF || status == 0xF0 || status == 0xF7) {
            read_var_len(&length, b);
            if (length < 0 || length > b.left())
                throw Failure{"Un \xE9v\xE9nement du fichier MIDI d\xE9passe la fin de sa piste."};
        }
        if (type == 0x2F) {
            // Notes never released end with their track, which then lasts as long as they do.
            if (anything_sounding()) {
                advance_to(time, s, b);
                release_all(time);
                last_time = time;
            }
            break;
        }
        advance_to(time, s, b);
        if (status == 0xFF) {
            SmfBytes meta{b.p, b.p + length};
            b.skip(length);
            if (type == 0x58) {
                int nn = meta.byte(), dd = meta.byte();
                // 0 beats, or a measure longer than a score keeps: ignored.
                if (!meta.past_end && time_signature_kept(nn, dd)) time_signature(s, nn, dd);
            } else if (type == 0x59) {
                int sf = (signed char)meta.byte(), mi = meta.byte();
                if (!meta.past_end && sf >= -7 && sf <= 7) key_signature(s, sf, mi);
            } else if (type == 0x51) {
                int32_t us;
                read_24b(&us, meta);
                if (!meta.past_end) tempo_change(s, time, us);
            } else if (type == 0x03) {
                // The track's own staff in format 1 (not one made since for another channel).
                const std::string name = platform::text_in_code_page(
                    std::string((const char*)meta.p, strnlen((const char*)meta.p, (size_t)meta.left())));
                if (!staff_taken || s != 1)
                    name_instrument(d->ins[h.format == 1 ? s : d->tot_piste], name);
                else if (own_staff)
                    name_instrument(d->ins[own_staff], name);
                else
                    own_name = name;
            } else if (type == 0x05) {
                if (karaoke) skip_line_mark(&meta);
                lyric(s, time, meta);
            } else if (type == 0x01 && karaoke) {
                // Karaoke text: "@" starts a header line (title, version...).
                if (meta.left() > 0 && *meta.p == '@') continue;
                skip_line_mark(&meta);
                lyric(s, time, meta);
            }
        } else if (status == 0xF0 || status == 0xF7) {
            b.skip(length);
        } else {
            unsigned char m[3];
            if (status < 0x80) {
                if (!running)
                    throw Failure{"Le fichier MIDI est endommag\xE9 (donn\xE9"
                                  "e sans statut)."};
                m[0] = (unsigned char)running;
                m[1] = (unsigned char)status;
            } else if (status >= 0xF0) {
                throw Failure{"Le fichier MIDI est endommag\xE9 (\xE9v\xE9nement inconnu)."};
            } else {
                running = status;
                m[0] = (unsigned char)status;
                m[1] = (unsigned char)(b.byte() & 0x7F);
            }
            int kind = m[0] & 0xF0;
            m[2] = kind == 0xC0 || kind == 0xD0 ? 0xFF : (unsigned char)(b.byte() & 0x7F);
            if (b.past_end) break;
            place_message(channel_target(s, m[0] & 0x0F, b), time, m);
        }
        last_time = time;
    }
    if (b.past_end)
        throw Failure{"Une piste du fichier MIDI est tronqu\xE9"
                      "e."};
    // A track cut short without its end: its notes still sounding end with it.
    if (anything_sounding()) release_all(last_time);
    last_event = std::max(last_event, last_time);
}

void Importer::keep_measures_to_last_event()
{
    // A signature read in a later track may have changed the lengths of the measures that an
    // earlier one counted its events in: they are counted again in the lengths kept.
    short c = 1;
    int32_t start = 0;
    while (start + measure(c, 1)->length <= last_event) {
        start += measure(c, 1)->length;
        c++;
        if (c > measures_created) add_column(measure(c - 1, 1)->length);
    }
    // A measure reached only at its very start is not kept.
    if (start == last_event && c > 1) c--;
    for (short s = 1; s <= d->tot_piste; s++) {
        Portee* p = staff(s);
        while (p->tot_mes > c) {
            short slot = p->mes[p->tot_mes];
            delete d->mes[slot];
            d->mes[slot] = nullptr;
            d->tot_mes--;
            p->mes[p->tot_mes--] = 0;
        }
    }
}

}  // namespace

bool time_signature_kept(int nn, int dd)
{
    return nn > 0 && (int32_t)nn * signature_beat(dd) <= longest_measure;
}

short bank_of_track(Synthe* syn, short lsb, short msb)
{
    return trouver_bank_lsbmsb(syn, lsb < 0 ? 0 : lsb, msb < 0 ? 0 : msb);
}

short bank_select_kept(short bank, short msb, short lsb)
{
    if (bank != 0 || (msb <= 0 && lsb <= 0)) return -1;
    return (short)((msb < 0 ? 0 : msb & 0x7F) * 128 + (lsb < 0 ? 0 : lsb & 0x7F));
}

namespace {

// Takes the opening settings of the track, the sound and controllers before its first note,
// into the instrument of staff e, out of the track.
void take_opening_settings(Document* d, short e)
{
    Piste* t = d->piste[e];
    Ins& ins = d->ins[e];
    enum { MSB, LSB, VOLUME, PROGRAM, PAN, REVERB, CHORUS, MODULATION, KINDS };
    short taken[KINDS];
    std::fill(taken, taken + KINDS, -1);
    short i = 1;
    while (i <= t->tot) {
        const unsigned char* b = t->event[i].buf;
        if (b[3] != 0xFF) {
            i++;
            continue;
        }
        int kind = b[0] & 0xF0;
        if (kind == 0x90) {
            ins.canal = (short)((b[0] & 0x0F) + 1);
            break;
        }
        int which = -1;
        if (kind == 0xC0) which = PROGRAM;
        if (kind == 0xB0) switch (b[1]) {
            case 0: which = MSB; break;
            case 32: which = LSB; break;
            case 7: which = VOLUME; break;
            case 10: which = PAN; break;
            case 91: which = REVERB; break;
            case 93: which = CHORUS; break;
            case 1: which = MODULATION; break;
            }
        if (which >= 0 && taken[which] < 0) {
            taken[which] = which == PROGRAM ? b[1] : b[2];
            std::memmove(&t->event[i], &t->event[i + 1], (size_t)(t->tot - i) * sizeof(MidiEvent));
            t->tot--;
        } else {
            i++;
        }
    }
    if (taken[PROGRAM] >= 0) {
        short patch = taken[PROGRAM];
        if (Synthe* syn = get_synthe(ins.synthe)) {
            ins.bank = bank_of_track(syn, taken[LSB], taken[MSB]);
            ins.bank_select = bank_select_kept(ins.bank, taken[MSB], taken[LSB]);
            patch = (short)(patch + syn->num_offset);
            // A bank the definition does not list keeps its number; the entry nearest to it plays.
            // A drum track without a drum entry takes the group of that entry, as every load does.
            short k = ins.canal == 10 ? entree_du_son(syn, patch, ins.bank, 21) : 0;
            if (!k) k = entree_du_son(syn, patch, ins.bank, -1);
            if (k) ins.groupe = syn->instr[k].groupe;
        }
        ins.patch = patch;
    }
    const std::pair<int, int> effects[] = {{VOLUME, 7}, {PAN, 10}, {REVERB, 91}, {CHORUS, 93}, {MODULATION, 1}};
    for (auto [kind, controller] : effects)
        if (taken[kind] >= 0) ins.effet[controller] = (unsigned char)taken[kind];
}

// A file that gives no time signature at its start plays in the metre of the template's measure
// (4/4, as a file without one is read): each staff's first measure shows it, as it would show
// the file's own.
void show_implied_metre(Document* d)
{
    CMeasure* first = mesure_maitre(d, 1, 1);
    if (!first || first->tot_beat < 1 || first->length_beat < 1 || 1920 % first->length_beat) return;
    for (short i = 1; i <= first->total(); i++)
        if (first->get_timesig_item(i)) return;
    for (short s = 1; s <= d->tot_piste; s++) {
        CMeasure* m = mesure_maitre(d, 1, s);
        if (!m) continue;
        CTimeSig* sig = new CTimeSig;
        sig->x = 10;
        sig->upper[1] = first->tot_beat;
        sig->lower[1] = (short)(1920 / first->length_beat);
        m->add(sig);
    }
}

// Readies staff e's instrument and sets its clef. A staff that continues a full one (`continues`)
// takes the instrument of the staff it continues: its first events are no opening but what the
// file sends on in the middle of the part, and stay in its track.
void instrument_setup(Document* d, short e, bool continues)
{
    if (!continues) take_opening_settings(d, e);
    Piste* t = d->piste[e];
    Ins& ins = d->ins[e];
    ins.autom = 0;
    maj_rel_piste_mesures(e);
    // A staff whose sounding notes lie mostly below middle C reads in the bass clef.
    int notes = 0, low = 0;
    for (short k = 1; k <= t->tot; k++) {
        const unsigned char* b = t->event[k].buf;
        if (b[3] == 0xFF && (b[0] & 0xF0) == 0x90 && b[2] > 0 && b[2] != 0xFF) {
            notes++;
            if (b[1] < 60) low++;
        }
    }
    if (notes && low > notes / 2) {
        CMeasure* first = mesure_maitre(d, 1, e);
        if (!first) return;
        if (e == 1) {
            for (short k = 1; k <= first->total(); k++)
                if (CClef* c = first->get_clef_item(k)) c->id = 2;
        } else {
            CClef* c = new CClef;
            c->id = 2;
            first->insert(c, 1);  // before the signatures, where a clef stands
        }
    }
}

bool is_lyric_event(const MidiEvent& e)
{
    return e.buf[0] == 2 && e.buf[3] == 0;
}

bool is_struck(const MidiEvent& e)
{
    return e.buf[3] == 0xFF && (e.buf[0] & 0xF0) == 0x90 && e.buf[2] > 0 && e.buf[2] != 0xFF;
}

// How far from its note a word may be given and still be sung on it: a 32nd of a beat.
constexpr int32_t kWordOnNote = 60;

// Whether a word given at `w` falls on one of `notes` (their times, in order).
bool word_on_note(const std::vector<int32_t>& notes, int32_t w)
{
    auto near = std::lower_bound(notes.begin(), notes.end(), w - kWordOnNote);
    return near != notes.end() && *near <= w + kWordOnNote;
}

// Of the staves' note times (entry 0 unused; an empty entry for a staff that cannot sing), the
// staff on whose notes the most of `words` (their times) fall, the first one at a tie; 0 when no
// word falls on a note.
short staff_singing_words(const std::vector<int32_t>& words, const std::vector<std::vector<int32_t>>& notes)
{
    short best = 0;
    size_t best_hits = 0;
    for (size_t s = 1; s < notes.size(); s++) {
        size_t hits = 0;
        for (int32_t w : words) hits += word_on_note(notes[s], w);
        if (hits > best_hits) {
            best = (short)s;
            best_hits = hits;
        }
    }
    return best;
}

// The times of the notes each staff strikes (entry 0 unused), none for the drums, which sing no
// word.
std::vector<std::vector<int32_t>> struck_times(Document* d)
{
    std::vector<std::vector<int32_t>> notes((size_t)d->tot_piste + 1);
    for (short s = 1; s <= d->tot_piste; s++) {
        if (d->ins[s].canal == 10) continue;
        const Piste* t = d->piste[s];
        for (short i = 1; i <= t->tot; i++)
            if (is_struck(t->event[i])) notes[(size_t)s].push_back(t->event[i].time);
    }
    return notes;
}

// Moves the lyric events of staff `from` that `sung` (by their time) picks to the track of staff
// `to`; a word its track has no room for stays where it was.
template <class Sung> void move_words(Document* d, short from, short to, Sung sung)
{
    Piste* t = d->piste[from];
    short kept = 0;
    for (short i = 1; i <= t->tot; i++) {
        const MidiEvent ev = t->event[i];
        Piste* into = d->piste[to];
        const short before = into->tot;
        if (is_lyric_event(ev) && sung(ev.time) && into->tot < PISTE_MAX_EVENTS) {
            d->piste[to] = into = inserer_dans_piste(ev.time, 4, (char*)ev.buf, into);
            if (into->tot > before) continue;
        }
        t->event[++kept] = ev;
    }
    t->tot = kept;
}

// The words of a staff that strikes no note of its own (a karaoke file's "Words" track, lyrics
// kept apart from the tune) go to the staff whose notes they fall on, the drums left out, so that
// the tune's notes carry them once it is written.
void move_words_to_their_tune(Document* d)
{
    const std::vector<std::vector<int32_t>> notes = struck_times(d);
    for (short e = 1; e <= d->tot_piste; e++) {
        Piste* t = d->piste[e];
        if (std::any_of(&t->event[1], &t->event[1] + t->tot, is_struck)) continue;
        std::vector<int32_t> words;
        for (short i = 1; i <= t->tot; i++)
            if (is_lyric_event(t->event[i])) words.push_back(t->event[i].time);
        if (words.empty()) continue;
        const short tune = staff_singing_words(words, notes);
        if (tune) move_words(d, e, tune, [](int32_t) { return true; });
    }
}

// A track that plays on several channels gives each of its words to the channel that played last
// before it: a bass or a drum struck on the same beat just before the tune's note took the word,
// and the words were shared out between the staves. Among the staves made from one track
// (`track` of each staff, entry 0 unused), every word that falls on a note of the staff that
// carries the most of them is sung by that staff.
void gather_words_on_their_tune(Document* d, const std::vector<short>& track)
{
    const std::vector<std::vector<int32_t>> struck = struck_times(d);
    std::vector<short> tracks(track.begin() + 1, track.end());
    std::sort(tracks.begin(), tracks.end());
    tracks.erase(std::unique(tracks.begin(), tracks.end()), tracks.end());
    for (const short from : tracks) {
        const auto made_here = [&](short s) { return (size_t)s < track.size() && track[(size_t)s] == from; };
        std::vector<std::vector<int32_t>> notes(struck.size());
        std::vector<int32_t> words;
        for (short e = 1; e <= d->tot_piste; e++) {
            if (!made_here(e)) continue;
            notes[(size_t)e] = struck[(size_t)e];
            for (short i = 1; i <= d->piste[e]->tot; i++)
                if (is_lyric_event(d->piste[e]->event[i])) words.push_back(d->piste[e]->event[i].time);
        }
        std::sort(words.begin(), words.end());
        const short tune = staff_singing_words(words, notes);
        if (!tune) continue;
        const std::vector<int32_t>& sung = notes[(size_t)tune];
        for (short e = 1; e <= d->tot_piste; e++)
            if (e != tune && made_here(e)) move_words(d, e, tune, [&sung](int32_t w) { return word_on_note(sung, w); });
    }
}

void Importer::finish()
{
    keep_measures_to_last_event();
    move_words_to_their_tune(d);
    gather_words_on_their_tune(d, staff_track);
    show_implied_metre(d);
    maj_param_measures();
    std::vector<bool> continues((size_t)d->tot_piste + 1, false);
    for (short e = 1; e <= d->tot_piste; e++)
        if (overflow[(size_t)e] >= 1 && overflow[(size_t)e] <= d->tot_piste)
            continues[(size_t)overflow[(size_t)e]] = true;
    for (short e = 1; e <= d->tot_piste; e++) instrument_setup(d, e, continues[(size_t)e]);
    // A staff that continues a full one plays on its channel with its sound and settings
    // (its own settings would change the instrument of the channel they share).
    for (short e = 1; e <= d->tot_piste; e++) {
        short o = overflow[(size_t)e];
        if (o) d->ins[o] = continuing_instrument(d->ins[e], d->ins[o]);
    }
}

}  // namespace

Ins continuing_instrument(const Ins& continued, const Ins& own)
{
    Ins out = continued;
    out.buf_msg = own.buf_msg;
    out.use_msg = own.use_msg;
    out.tot_msg = own.tot_msg;
    out.dx = own.dx;
    out.dy = own.dy;
    out.relier = own.relier;
    out.accol_type = own.accol_type;
    out.accol_tot = own.accol_tot;
    out.accol_dx = own.accol_dx;
    return out;
}

const char* midi_import_error()
{
    return last_error;
}

bool is_karaoke(const char* path)
{
    size_t n = std::strlen(path);
    return n > 4 && strcasecmp(path + n - 4, ".kar") == 0;
}

void midi_document_name(const char* path, char* out, int out_size)
{
    const char* name = platform::last_path_part(path);
    int length = (int)std::strlen(name);
    for (const char* ext : {".mid", ".midi", ".rmi", ".kar"}) {
        int e = (int)std::strlen(ext);
        if (length > e && strcasecmp(name + length - e, ext) == 0) {
            length -= e;
            break;
        }
    }
    // The file system's name, in the program's code page.
    const std::string shown = platform::utf8_to_cp1252(std::string(name, (size_t)length));
    length = std::min((int)shown.size(), out_size - 1);
    std::memcpy(out, shown.data(), (size_t)length);
    out[length] = 0;
}

void tempo_event_bytes(int32_t us_per_quarter, unsigned char out[4])
{
    const int64_t us = std::max<int32_t>(us_per_quarter, 1);
    const int64_t hundredths = std::clamp<int64_t>((6000000000LL + us / 2) / us, 100, 3276700);
    const int64_t whole = (hundredths + 50) / 100;
    const int64_t rest = hundredths - 100 * whole;  // -50 to 49
    out[0] = 1;
    out[1] = (unsigned char)(whole >> 8);
    out[2] = (unsigned char)(whole & 0xFF);
    out[3] = rest == 0 ? 0 : (unsigned char)(51 + rest);
}

int32_t tempo_event_us(const unsigned char bytes[4])
{
    const int64_t whole = bytes[1] * 256 + bytes[2];
    const int64_t hundredths = 100 * whole + (bytes[3] == 0 || bytes[3] > 100 ? 0 : bytes[3] - 51);
    if (hundredths <= 0) return 1;
    return (int32_t)(6000000000LL / hundredths);  // cut, as 60,000,000 over a whole tempo is
}

short importer_midi(Document* d, const char* path)
{
    return importer_midi(d, path, nullptr);
}

short importer_midi(Document* d, const char* path, std::vector<short>* continued_on)
{
    last_error = nullptr;
    Document* previous = doc;
    doc = d;  // the structure services work on the current document
    std::vector<unsigned char> bytes;
    const char* why = nullptr;
    bool box = false;
    short ok = 0;
    try {
        if (!smf_read_file(path, &bytes, &why)) throw Failure{why};
        SmfBytes all{bytes.data(), bytes.data() + bytes.size()};
        SmfHeader h;
        if (!smf_header(all, &h, &why)) throw Failure{why};
        d->modif = 1;
        d->ins[1].patch = d->ins[1].bank = -1;
        d->ins[1].groupe = 0;
        d->cur_pag = 0;
        char name[256];
        midi_document_name(path, name, sizeof name);
        d->nom->set(name);
        d->path->set("");
        // A file that reads in a moment shows no progress box.
        box = bytes.size() > SMF_PROGRESS_BYTES;
        if (box)
            application->open_patience(0, 0, "Importation d'un fichier MIDI", name,
                                       "Un instant, s'il vous pla\xEEt...");
        std::free(d->tab_lyric);
        d->tab_lyric = (char*)std::calloc(LYRIC_TABLE_BYTES, 1);
        d->tot_lyric = 0;
        // Without a tempo event a file plays at the format's 120 quarter notes a minute.
        d->tempo = SMF_DEFAULT_TEMPO;
        if (application && application->midi) application->midi->tempo = SMF_DEFAULT_TEMPO;
        Importer importer(d, h, (int32_t)bytes.size());
        importer.karaoke = is_karaoke(path);
        importer.base = bytes.data();
        importer.box = box;
        for (short t = 0; t < h.tracks; t++) {
            SmfBytes track;
            if (!smf_track(all, &track, &why)) throw Failure{why};
            importer.read_track(t, track);
        }
        importer.finish();
        if (continued_on) {
            *continued_on = importer.continuations();
            continued_on->resize((size_t)d->tot_piste + 1, 0);
        }
        ok = 1;
    } catch (const Failure& f) {
        last_error = f.why;
        beep();
        d->modif = 0;
    }
    if (box) application->close_patience();
    doc = previous;
    return ok;
}
