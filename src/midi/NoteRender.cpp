// Notes of one measure of one audible staff, their score-following markers and lyric events,
// and the replay of the staff's own track events that belong to the measure.
#include <algorithm>
#include <optional>
#include <cstring>

#include "midi/CMidi.h"
#include "midi/EffectProgression.h"
#include "midi/ScoreRender.h"
#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/MusicGlobals.h"
#include "score/MusicSettings.h"
#include "score/Piste.h"

namespace {

constexpr short LYRIC_SLOTS = 2660;

char clamp7(int32_t v)
{
    return (char)std::clamp<int32_t>(v, 0, 127);
}

}  // namespace

int32_t played_length(int32_t written, short percent)
{
    return written * std::max<int32_t>(percent, kShortestPlayedPercent) / 100;
}

void CScoreRender::send_note(Ins* ins, int32_t on, int32_t off, short pitch, short velocity, bool with_on,
                             bool with_off)
{
    int32_t delay = mode == 0 ? render_hooks.style_delay() : 0;
    char ch = (char)(ins->canal - 1);
    if (with_on) {
        char b[3] = {(char)(0x90 + ch), clamp7(pitch), clamp7(velocity)};
        emit(ins->port, on + delay, 3, b, 1);
    }
    if (with_off) {
        char b[3] = {(char)(0x80 + ch), clamp7(pitch), 0};
        emit(ins->port, off + delay, 3, b, 1);
    }
}

void CScoreRender::send_markers(Ins* ins, short m, short p, short item, int32_t on, int32_t off)
{
    if (!markers || !(follow_flags & 0x10)) return;
    short index = doc->por[doc->sys[1]->por[p]]->mes[m];
    char start[4] = {(char)(p * 8 + 2), (char)(index >> 8), (char)(index & 0xFF), (char)item};
    char end[4] = {(char)(p * 8 + 3), start[1], start[2], start[3]};
    if (mode > 0) start[0] = 2, end[0] = 3;
    emit(ins->port, on, 4, start, 0);
    emit(ins->port, off, 4, end, 0);
}

short CScoreRender::NoteEffect::progression_value(int32_t unit) const
{
    return progression->value_at(unit);
}

CScoreRender::NoteEffect CScoreRender::note_effect(short effet, short p)
{
    // The value in force without a progression is the instrument's own; a render that has
    // made no progression (most) is not searched for one.
    CEffectProgression* progression = prog.total() > 0 ? find_progression(effet, p) : nullptr;
    Ins* ins = doc && p >= 1 && p <= doc->tot_ins ? &doc->ins[p] : nullptr;
    return {progression, valeur_de_base(effet, ins, doc ? doc->tempo : 100)};
}

CScoreRender::NoteEffects CScoreRender::note_effects(short p)
{
    // Without a progression the values in force are the instrument's own, which nothing
    // changes while an export runs.
    ColumnsDone* done = mode > 0 && prog.total() == 0 ? columns_done : nullptr;
    if (done && (size_t)p < done->note_bases.size() && done->note_bases[(size_t)p].read) {
        const ColumnsDone::NoteBases& b = done->note_bases[(size_t)p];
        return {{nullptr, b.duration}, {nullptr, b.shift}, {nullptr, b.dynamic}, {nullptr, b.transposition}};
    }
    NoteEffects e{note_effect(9, p), note_effect(10, p), note_effect(2, p), note_effect(8, p)};
    if (done && p >= 1) {
        if (done->note_bases.size() <= (size_t)p) done->note_bases.resize((size_t)p + 1);
        done->note_bases[(size_t)p] = {true, e.duration.base, e.shift.base, e.dynamic.base, e.transposition.base};
    }
    return e;
}

void CScoreRender::render_notes(CMeasure* measure, short m, short p, Ins* ins, int32_t t)
{
    if (recording_staff(p) && doc->auto_erase) return;
    // The effects a note reads, looked up at the measure's first note (most measures of a
    // staff that plays its own track have none): rendering its notes adds no progression.
    NoteEffect duration{}, shift{}, dynamic{}, transposition{};
    bool effects_read = false;
    const bool with_markers = markers && (follow_flags & 0x10);
    // An export's track writer takes the notes straight, as a run that a syllable interrupts
    // (markers, which go the other way, leave it none), opened at the first note.
    const short items = measure->total();
    const bool runs = mode > 0 && track_writer && track_takes_messages && !with_markers;
    std::optional<TrackWriter::Run> run;
    const unsigned char channel = (unsigned char)(ins->canal - 1);
    // Only a measure with symbols can replace a note by an ornament.
    const bool ornaments = may_ornament(measure);
    for (short i = 1; i <= items; i++) {
        CNote* n = measure->get_note_item(i);
        if (!n || (ornaments && ornamented(measure, n))) continue;
        if (!effects_read) {
            const NoteEffects e = note_effects(p);
            duration = e.duration;
            shift = e.shift;
            dynamic = e.dynamic;
            transposition = e.transposition;
            effects_read = true;
            if (runs) run.emplace(*track_writer, 2 * (size_t)(items - i + 1));
        }
        int32_t start = n->rec_start != 32000 ? n->rec_start : n->start;
        int32_t length = n->rec_length != 32000 ? n->rec_length : n->length;
        length = played_length(length, duration.at(t + start));
        start += shift.at(t + start);
        if (with_markers) send_markers(ins, m, p, i, t + start, t + start + length);
        if (n->pitch == 0) continue;
        short velocity = velocite_par_mode(ins->mode_velo, n->velocity == -1 ? ins->velocity : n->velocity,
                                           dynamic.at(t + start), n->rec_vel);
        short pitch = (short)std::clamp(n->pitch + transposition.at(t + start), 0, 127);
        bool continues = (n->flags & 0x0A) == 0x0A;
        bool tied_on = (n->flags & 0x05) == 0x05;
        if (note_replay) {
            if (!continues) notated.add(p, t + start, 0x90, clamp7(pitch));
            if (!tied_on) notated.add(p, t + start + length, 0x80, clamp7(pitch));
        }
        if (run) {
            if (!continues)
                run->message(t + start, (unsigned char)(0x90 + channel), clamp7(pitch), clamp7(velocity), 3);
            if (!tied_on) run->message(t + start + length, (unsigned char)(0x80 + channel), clamp7(pitch), 0, 3);
        } else {
            send_note(ins, t + start, t + start + length, pitch, velocity, !continues, !tied_on);
        }
        if (!continues && mode > 0 && n->lid != 0) {
            if (run) run->close();
            lyric_events(measure, n, t + start);
            if (run) run->open(2 * (size_t)(items - i));
        }
    }
}

void CScoreRender::lyric_events(CMeasure* measure, CNote* note, int32_t when)
{
    if (note->lid == 0 || !doc->tab_lyric) return;
    for (short i = 1; i <= measure->total(); i++) {
        CLyrics* l = measure->get_lyrics_item(i);
        if (!l || l->lid != note->lid) continue;
        for (short verse = 0; verse < 4; verse++) {
            const char* text = l->text[verse].get();
            if (!*text) {
                bool later = false;
                for (short k = (short)(verse + 1); k < 4; k++) later = later || *l->text[k].get();
                if (!later) break;
                char blank[4] = {2, 0, 0, 0};
                emit(0, when, 4, blank, 0);
                continue;
            }
            if (doc->tot_lyric >= LYRIC_SLOTS) return;
            short n = ++doc->tot_lyric;
            char* slot = doc->tab_lyric + 12 * n;
            bool hyphen = l->d[verse] != -1;
            size_t room = hyphen ? 10 : 11;
            size_t len = std::min(std::strlen(text), room);
            std::memcpy(slot, text, len);
            if (hyphen) slot[len++] = '-';
            slot[len] = 0;
            char event[4] = {2, (char)(n & 0xFF), (char)(n >> 8), 0};
            emit(0, when, 4, event, 0);
        }
        return;
    }
}

void CScoreRender::replay_track(CMeasure* measure, short p, Ins* ins, int32_t t, int32_t l1)
{
    if (measure->tot_event < 1 || p > doc->tot_piste || !doc->piste[p]) return;
    Piste* own = doc->piste[p];
    short volume = render_hooks.accompaniment_volume();
    short clicks = render_hooks.metro_velo();
    // What the instrument asks of every event, read once rather than again after each event.
    const short canal = ins->canal, port = ins->port;
    const bool roll = (ins->in_roll & 1) != 0;
    const bool click_track = canal == 10 && clicks >= 0;
    const int32_t last = std::min<int32_t>(measure->first_event + measure->tot_event - 1, own->tot);
    const MidiEvent* ev = own->event + std::max<int32_t>(measure->first_event, 1);
    const MidiEvent* const stop = own->event + std::max<int32_t>(last + 1, 1);
    if (ev >= stop) return;
    const int32_t shift = t - l1;
    // An export's track writer takes the messages straight, as a run that a tempo event of the
    // track interrupts; a tempo map takes none of them.
    TrackWriter* const writer = mode > 0 ? track_writer : nullptr;
    const bool messages = !tempo_only && (!writer || track_takes_messages);
    std::optional<TrackWriter::Run> run;
    if (writer && messages) run.emplace(*writer, (size_t)(stop - ev));
    // The notes that the staff's notation sounded already are left out, one by one.
    const bool notation_sounded = !roll && !notated.none_for(p);
    // Most events of a track are channel messages that go into the run as they are but for
    // their channel; those take the quick way, every other one the whole way below.
    const bool plain = run && !roll && !click_track && !notation_sounded;
    const bool volume_kept = volume < 0;
    const unsigned char channel = (unsigned char)(canal - 1);
    for (; ev < stop; ++ev) {
        const unsigned char status = ev->buf[0], data1 = ev->buf[1], data2 = ev->buf[2];
        if (plain && ev->buf[3] == 0xFF && status >= 0x80 && status < 0xF0 &&
            (volume_kept || data1 != 7 || (status & 0xF0) != 0xB0)) {
            const unsigned char len = data1 == 0xFF ? 1 : data2 == 0xFF ? 2 : 3;
            run->message(ev->time + shift, (unsigned char)((status & 0xF0) | channel), data1, data2, len);
            continue;
        }
        const int32_t when = ev->time + shift;
        if (ev->buf[3] != 0xFF) {
            if (status == 1) {
                char b[4];
                std::memcpy(b, ev->buf, 4);
                if (run) run->close();
                emit(port, when, 4, b, 0);
                if (run) run->open((size_t)(stop - ev));
            }
            continue;
        }
        if (!messages || status == 0xFF) continue;
        const unsigned char len = data1 == 0xFF ? 1 : data2 == 0xFF ? 2 : 3;
        const unsigned char channeled = status < 0xF0 ? (unsigned char)((status & 0xF0) + canal - 1) : status;
        unsigned char value = data2;
        const unsigned char kind = status & 0xF0;
        const bool volume_ctl = len == 3 && kind == 0xB0 && data1 == 7;
        if (roll && !(len == 3 && is_controller_beside_notation(status, data1))) continue;
        if (notation_sounded && len == 3 && (kind == 0x90 || kind == 0x80) &&
            notated.take(p, when, NotatedEvents::kind_of(status, data2), data1))
            continue;
        const bool band_volume = volume_ctl && !roll && volume >= 0;
        if (band_volume && mode == 0) {
            // Played live, it takes the accompaniment level of the moment it goes out: the level
            // may change before then.
            unsigned char message[4];
            band_volume_message(channeled, data2, volume, message);
            emit_elsewhere(port, when, 4, reinterpret_cast<const char*>(message), 0);
            continue;
        }
        if (band_volume) value = band_volume_at(data2, volume);
        if (click_track && (kind == 0x90 || kind == 0x80) && len == 3 && (data1 == 67 || data1 == 81)) {
            if (clicks == 0) continue;
            if (kind == 0x90 && data2 != 0) value = (unsigned char)clamp7(clicks);
        }
        if (run) {
            run->message(when, channeled, data1, value, len);
        } else {
            const char b[3] = {(char)channeled, (char)data1, (char)value};
            emit_elsewhere(port, when, len, b, 1);
        }
    }
}
