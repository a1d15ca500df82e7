/*
 * Walks columns of the score in order and turns each staff's part into MIDI messages, sent to the
 * port queues in play or gathered for one staff's track in export. A call first stores its mode
 * and track in the render object, because emit, the tempo functions and the set-up pass read them
 * there. For each column the walk converts notation where needed, takes the longest measure as the
 * column's length, renders the staves, then advances the effects to the column's end. Two
 * positions run side by side: the output tick, and the column's offset in the staves' own tracks,
 * which drift apart once the play jumps.
 */
#include "midi/ScoreRender.h"

#include <algorithm>
#include <cstring>

#include "framework/CApplication.h"
#include "framework/UserInput.h"
#include "layout/MidiConversion.h"
#include "layout/UtilitairesPartition.h"
#include "layout/VoiceAssignment.h"
#include "midi/CMidi.h"
#include "midi/EffectProgression.h"
#include "midi/JumpTempo.h"
#include "midi/Synthe.h"
#include "platform/MidiClock.h"
#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/MusicGlobals.h"
#include "score/MusicSettings.h"
#include "score/Piste.h"
#include "score/Prefetch.h"
#include "score/DocumentServices.h"

namespace {

// Whether a staff's instrument sounds in a live play: it plays (alone or beside the others when
// one plays solo) on a channel and a port of the layer.
bool sounds_in_play(const Ins& ins, bool solo)
{
    // Tests the 1-based channel and port here because callers go on to build a status byte from
    // canal - 1 or to send on the port.
    return (!solo || ins.solo) && ins.play && ins.canal >= 1 && ins.canal <= 16 && ins.port >= 1 && ins.port <= 4;
}

short no_style_delay()
{
    return 0;
}
short no_volumes_panel()
{
    return -1;
}
short recorded_click_velocity()
{
    return -1;
}

// The number of staves of the master system.
short staff_count()
{
    // Returns 0 without a document or a master system, which makes the callers' staff loops run
    // zero times.
    return doc && doc->sys && doc->sys[1] ? doc->sys[1]->tot_por : 0;
}

}  // namespace

// Reads the template one value at a time, applies the modifier bytes that follow it, then writes
// one output byte. Each output byte uses up at least one template byte and reading stops at 24, so
// out cannot receive more than 24. For example 0x90 followed by 0x8B on channel 3 gives 0x92.
short developper_message(const Message& msg, const Msg_use& use, short canal, char* out)
{
    // k is the next parameter to use, n the bytes written, and taken the template bytes read with
    // modifiers included, so taken can run ahead of n.
    short k = 0, n = 0, taken = 0;
    int32_t checksum = 0;
    short i = 0;
    while (i < msg.tot && i < 24) {
        int32_t v = msg.data[i++];
        taken++;
        bool from_param = false, sum = false;
        while (i < msg.tot && i < 24) {
            unsigned char b = msg.data[i];
            // 0x82 and 0x8D lie in the modifier range but stand for values of their own, so they
            // end the modifiers of the current value and are read as the next one.
            if (b == 0x8D || b == 0x82 || b < 0x80 || b > 0x8F) break;
            i++;
            taken++;
            // There are four parameters; a template that asks for more gets the last one again
            // instead of reading past the array.
            k = std::min<short>(k, 3);
            if (b == 0x80)
                v = (v & 0xF0) + (use.param[k++] & 0x0F);
            else if (b == 0x81)
                v = (v & 0x0F) + ((use.param[k++] << 4) & 0xF0);
            else if (b >= 0x83 && b <= 0x8A) {
                // The modifiers 0x83 to 0x8A address bits 0 to 7. The bit is cleared first, so a
                // zero parameter leaves it off whatever the template held: 0x85 with a non-zero
                // parameter sets bit 2, value 4.
                v &= ~(1 << (b - 0x83));
                if (use.param[k++]) v |= 1 << (b - 0x83);
            } else if (b == 0x8B)
                v = (v & 0xF0) + ((canal - 1) & 0x0F);
            else if (b == 0x8C)
                v = (v & 0x0F) + (((canal - 1) << 4) & 0xF0);
        }
        if (v == 0x82) {
            k = std::min<short>(k, 3);
            v = use.param[k++] & 0xFF;
            from_param = true;
        } else if (v == 0x8D) {
            // The byte brings the low seven bits of the sum up to 128: a sum of 0x50 (80) gives
            // 48.
            v = 128 - (checksum & 0x7F);
            sum = true;
        }
        // The checksum itself and a literal 0xF0 stay out of the sum, while a parameter that
        // happens to equal 0xF0 counts. The threshold is on template bytes read, not on bytes
        // written.
        if (!sum && (v != 0xF0 || from_param) && taken > 5) checksum += v;
        out[n++] = (char)v;
    }
    return n;
}

RenderHooks default_render_hooks()
{
    RenderHooks h{};
    h.style_delay = no_style_delay;
    h.accompaniment_volume = no_volumes_panel;
    h.metro_velo = recorded_click_velocity;
    return h;
}
// Filled with working functions from the start, so metronome_clicks can call a hook without
// testing it for null. Code that replaces a hook must keep the pointer valid.
RenderHooks render_hooks = default_render_hooks();

CScoreRender::CScoreRender()
{
    uid = 610;
}

CScoreRender::~CScoreRender()
{
    // The render owns its progressions through prog, so they are deleted here with it.
    reset_effets();
}

// In export the sink takes precedence over the track, and a null track drops the event. Live, the
// message goes to the port layer, or nowhere when there is no application or MIDI object.
void CScoreRender::emit_elsewhere(short port, int32_t tick, short length, const char* bytes, short echo)
{
    if (mode > 0 && sink) {
        // As a track holds it: the bytes past the message's length are 0xFF.
        unsigned char event[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        // A two-byte program change C0 05 is stored as C0 05 FF FF. Readers of tracks rely on this
        // filling: tempo_after_jump recognises a four-byte event by a last byte other than 0xFF.
        std::memcpy(event, bytes, (size_t)std::clamp<short>(length, 0, 4));
        sink->take(tick, event);
        return;
    }
    // Queues and tracks take four bytes whatever the length.
    char b[4] = {0, 0, 0, 0};
    std::memcpy(b, bytes, (size_t)std::clamp<short>(length, 0, 4));
    if (mode > 0) {
        // The insertion can return another track than the one passed, so its result must replace
        // the old pointer; jouer_mesures hands the final one back to its caller.
        if (track) track = inserer_dans_piste(tick, length, b, track);
        return;
    }
    if (CMidi* midi = application ? application->midi : nullptr) midi->send(port, tick, length, b, echo);
}

void CScoreRender::emit_exclusive(short length, const char* bytes, short port)
{
    if (mode > 0 || length < 1) return;
    if (CMidi* midi = application ? application->midi : nullptr)
        midi->midi_exclusif_out(length, const_cast<char*>(bytes), port, midi->time_unit);
}

short CScoreRender::tempo_at(int32_t tick)
{
    // Export answers from its own curve, so the tempo of something playing at the same time does
    // not leak into the file. Live without a MIDI object, the document's tempo stands in, or 100
    // without a document.
    if (mode > 0) return tempo_curve.value(tick);
    CMidi* midi = application ? application->midi : nullptr;
    return midi ? midi->get_valeur_tempo(tick) : (doc ? doc->tempo : (short)100);
}

void CScoreRender::add_tempo(int32_t start, int32_t end, short ts, short te)
{
    if (mode > 0) {
        tempo_curve.add(start, end, ts, te);
        return;
    }
    if (CMidi* midi = application ? application->midi : nullptr) midi->ajouter_progression_tempo(start, end, ts, te);
}

void CScoreRender::set_tempo(int32_t start, short tempo)
{
    if (mode > 0) {
        tempo_curve.set_from(start, tempo);
        return;
    }
    if (CMidi* midi = application ? application->midi : nullptr) midi->set_tempo_from(start, tempo);
}

// Goes through the instruments that play, in this order: synthesizer messages, bank, program,
// controllers, bend. With midi_file set, the other instruments are passed over. An instrument
// without a known synthesizer or with a channel or port out of range gets nothing. Relies on mode
// having been set by jouer_mesures.
void CScoreRender::setup_pass(int32_t when, short midi_file)
{
    notated.clear();
    // A live play begins: no column has been gone through yet.
    if (midi_file == 0) columns_met.clear();
    for (short i = 1; i <= doc->tot_ins; i++) {
        Ins* ins = &doc->ins[i];
        if ((midi_file && midi_file != i) || !ins->play) continue;
        Synthe* syn = get_synthe(ins->synthe);
        if (!syn || ins->canal < 1 || ins->canal > 16 || ins->port < 1 || ins->port > 4) continue;
        const char ch = (char)(ins->canal - 1);
        if (ins->use_msg && ins->tot_msg > 0 && ins->buf_msg)
            for (short u = 1; u <= ins->tot_msg; u++)
                for (short k = 1; k <= syn->tot_msg; k++)
                    if (std::strncmp(syn->msg[k].nom, ins->buf_msg[u].nom, sizeof syn->msg[k].nom) == 0) {
                        char bytes[24];
                        // In export emit_exclusive drops the message, so these settings do not
                        // reach a track.
                        emit_exclusive(developper_message(syn->msg[k], ins->buf_msg[u], ins->canal, bytes), bytes,
                                       ins->port);
                        break;
                    }
        if (ins->bank >= 0) {
            // Bank 0 stays when the synthesizer's list has no instrument with this patch number.
            short bank = 0;
            for (short k = 1; k <= syn->tot_instr; k++)
                if (syn->instr[k].num == ins->patch) {
                    bank = syn->instr[k].bank;
                    break;
                }
            short index = trouver_index_banque(syn, bank);
            if (mode == 0) {
                envoyer_banque_instrument(syn, *ins, index, ins->port, nullptr);
            } else {
                // With a buffer the bank select comes back as bytes instead of being sent. They
                // are cut into messages of three, so six bytes make two events at the same tick.
                char bytes[24];
                short n = envoyer_banque_instrument(syn, *ins, index, ins->port, bytes);
                for (short k = 0; k < n; k += 3) emit(ins->port, when, (short)std::min(3, n - k), bytes + k, 1);
            }
        }
        if (ins->patch >= 0) {
            // Patches are numbered from 1 and the wire from 0: patch 1 sends program 0.
            char b[3] = {(char)(0xC0 + ch), (char)((ins->patch - 1) & 0x7F), 0};
            emit(ins->port, when, 2, b, 1);
        }
        // 255 marks a controller the instrument leaves alone; no message goes out for it.
        for (short c = 0; c < 128; c++)
            if (ins->effet[c] != 255) {
                char b[3] = {(char)(0xB0 + ch), (char)c, (char)(ins->effet[c] & 0x7F)};
                emit(ins->port, when, 3, b, 1);
            }
        // A live channel may still be bent from an earlier play, so the centre is sent even for a
        // bend of 0. A track needs it only when it differs from the centre.
        if (mode == 0 || ins->pitch_bend != 0) {
            // The signed bend is moved to the 14-bit range whose centre is 8192, then split into
            // low and high seven bits: 0 gives the bytes 0x00 and 0x40.
            int32_t w = std::clamp(ins->pitch_bend + 8192, 0, 16383);
            char b[3] = {(char)(0xE0 + ch), (char)(w & 0x7F), (char)((w >> 7) & 0x7F)};
            emit(ins->port, when, 3, b, 1);
        }
    }
    // The instruments take their set-up before the first note.
    if (mode == 0) wait_for_set_up(250);
}

void CScoreRender::metronome_clicks(int32_t t, int32_t db, int32_t beats)
{
    short delay = render_hooks.style_delay();
    char ch = (char)(std::clamp<short>(metro_midi, 1, 16) - 1);
    // At least one click sounds, so a measure whose beat length is unknown (beats 0) still gets
    // its downbeat.
    for (int32_t i = 0; i < std::max<int32_t>(beats, 1); i++) {
        short pitch = i == 0 ? metro_pitch_mes : metro_pitch_bat;
        short velo = i == 0 ? metro_velo_mes : metro_velo_bat;
        char on[3] = {(char)(0x90 + ch), (char)(pitch & 0x7F), (char)(velo & 0x7F)};
        char off[3] = {(char)(0x80 + ch), (char)(pitch & 0x7F), 0};
        emit(metro_port, t + i * db + delay, 3, on, 1);
        // The note off follows 60 ticks later, an eighth of a quarter note, and carries the same
        // style delay so that the click keeps its length.
        emit(metro_port, t + i * db + 60 + delay, 3, off, 1);
    }
}

bool CScoreRender::any_solo(ColumnsDone* done)
{
    if (done && done->solo >= 0) return done->solo != 0;
    bool solo = false;
    for (short i = 1; i <= doc->tot_ins && !solo; i++) solo = doc->ins[i].solo != 0;
    if (done) done->solo = solo ? 1 : 0;
    return solo;
}

// Returns the sum of the staff 1 lengths before column first, extending the stored sums as far as
// needed. With lengths 1920, 1920 and 1440, columns 1 to 4 start at 0, 1920, 3840 and 5280. first
// must be at least 1; a missing measure adds 0.
int32_t CScoreRender::track_offset(short first, short midi_file)
{
    // An export's renders share their sums: each track's render would walk from the first column.
    std::vector<int32_t>& starts = columns_done && midi_file ? columns_done->track_starts : column_starts_;
    if (&starts == &column_starts_ && (midi_file == 0 || starts_of_ != doc)) {
        // A live call leaves no owner behind, so a later export using these private sums finds a
        // mismatch and starts them afresh.
        starts_of_ = midi_file ? doc : nullptr;
        column_starts_.clear();
    }
    if ((size_t)first < starts.size() && first >= 1) return starts[(size_t)first];
    // Entry 0 is a filler that lets columns index directly; entry 1 is the first column, at 0.
    if (starts.empty()) starts.assign(2, 0);
    for (short c = (short)(starts.size() - 1); c < first; c++) {
        CMeasure* m1 = measure_at(c, 1);
        starts.push_back(starts.back() + (m1 ? m1->length : 0));
    }
    return starts[(size_t)first];
}

// Collects the four-byte tempo events of the staves that sound and replay their track, then lets
// tempo_at_jump choose among them for tick l1. The one found is sent on its own staff's port; a
// false result tells column_begins to fall back on the tempo it noted.
bool CScoreRender::tempo_after_jump(int32_t when, int32_t l1, short not_track)
{
    if (not_track) return false;
    const bool solo = any_solo(nullptr);
    std::vector<TrackTempo> events;
    const short staves = std::min({staff_count(), doc->tot_ins, doc->tot_piste});
    for (short p = 1; p <= staves; p++) {
        const Ins& ins = doc->ins[p];
        const Piste* own = doc->piste[p];
        if (!own || !sounds_in_play(ins, solo) || recording_staff(p)) continue;
        for (int32_t i = 1; i <= own->tot; i++) {
            const MidiEvent& e = own->event[i];
            if (e.buf[3] != 0xFF && e.buf[0] == 1)
                events.push_back({e.time, p, {e.buf[0], e.buf[1], e.buf[2], e.buf[3]}});
        }
    }
    const std::optional<TrackTempo> tempo = tempo_at_jump(events, l1, doc->tempo);
    if (!tempo) return false;
    char b[4];
    std::memcpy(b, tempo->bytes.data(), 4);
    emit(doc->ins[tempo->staff].port, when, 4, b, 0);
    return true;
}

// For each sounding staff that replays its track, lays the track's events beside what the set-up
// pass gave the channel and sends what settings_at_jump returns. Without this the channel would
// keep the settings of the place the play left.
void CScoreRender::settings_after_jump(int32_t when, int32_t l1, short not_track)
{
    if (not_track) return;
    const bool solo = any_solo(nullptr);
    const short staves = std::min({staff_count(), doc->tot_ins, doc->tot_piste});
    std::vector<int32_t> ticks;
    std::vector<std::array<unsigned char, 4>> bytes;
    for (short p = 1; p <= staves; p++) {
        const Ins& ins = doc->ins[p];
        const Piste* own = doc->piste[p];
        if (!own || own->tot < 1 || !sounds_in_play(ins, solo) || recording_staff(p)) continue;
        ticks.clear();
        bytes.clear();
        for (short i = 1; i <= own->tot; i++) {
            ticks.push_back(own->event[i].time);
            bytes.push_back({own->event[i].buf[0], own->event[i].buf[1], own->event[i].buf[2], own->event[i].buf[3]});
        }
        const unsigned char ch = (unsigned char)(ins.canal - 1);
        // What the set-up pass gave the channel (its bank aside).
        std::array<std::optional<ChannelMessage>, kJumpSettingKinds> set_up{};
        if (ins.patch >= 1)
            set_up[kJumpProgram] =
                ChannelMessage{(unsigned char)(0xC0 + ch), (unsigned char)((ins.patch - 1) & 0x7F), 0};
        for (short c = 0; c < kJumpProgram; c++)
            if (ins.effet[c] != 255)
                set_up[(size_t)c] =
                    ChannelMessage{(unsigned char)(0xB0 + ch), (unsigned char)c, (unsigned char)(ins.effet[c] & 0x7F)};
        // A pedal the set-up leaves alone is up before the track presses it.
        if (!set_up[kSustainPedalNumber])
            set_up[kSustainPedalNumber] = ChannelMessage{(unsigned char)(0xB0 + ch), kSustainPedalNumber, 0};
        const int32_t bend = std::clamp(ins.pitch_bend + 8192, 0, 16383);
        set_up[kJumpBend] = ChannelMessage{(unsigned char)(0xE0 + ch), (unsigned char)(bend & 0x7F),
                                           (unsigned char)((bend >> 7) & 0x7F)};
        // A staff played from its notation replays from its track only the controllers beside it.
        auto beside_notation = [](short kind) {
            return kind < kJumpProgram && is_controller_beside_notation(0xB0, (unsigned char)kind);
        };
        const bool notation = (ins.in_roll & 1) != 0;
        // The unary plus turns the lambda into a plain function pointer, which the conditional
        // needs to share a type with nullptr.
        for (const ChannelMessage& m :
             settings_at_jump(ticks, bytes, l1, set_up, notation ? +beside_notation : nullptr)) {
            // The channel is rewritten to the instrument's own, and a program change goes out as
            // two bytes where controllers and bends take three.
            const char b[3] = {(char)((m[0] & 0xF0) | ch), (char)m[1], (char)m[2]};
            emit(ins.port, when, (m[0] & 0xF0) == 0xC0 ? (short)2 : (short)3, b, 1);
        }
    }
}

void CScoreRender::column_begins(short column, int32_t when, int32_t l1, bool jumped, short midi_file, short not_track)
{
    if (!doc) return;
    mode = midi_file;
    if (jumped && midi_file == 0) settings_after_jump(when, l1, not_track);
    if (jumped && tempo_after_jump(when, l1, not_track)) return;
    // Called without a jump too, since going through a column for the first time is when its tempo
    // is noted. A tempo found in the tracks returns earlier and takes precedence.
    const std::optional<short> back = tempo_coming_back(columns_met, column, when, tempo_at(when), doc->tempo);
    if (jumped && back) set_tempo(when, *back);
}

bool CScoreRender::recording_staff(short p)
{
    return rec_but && doc && doc->rec_piste == p;
}

CMeasure* CScoreRender::measure_in_score(short m, short p)
{
    return mesure_maitre(doc, m, p);
}

// Fills entries 1 to staves and leaves entry 0 unused. With a table three staves wide, column 2 is
// copied from index 3 on. Staves beyond the table's width are looked up one by one.
void CScoreRender::take_column(std::vector<CMeasure*>& into, short m, short staves)
{
    into.resize((size_t)staves + 1);
    short p = 1;
    // A column of the export's table is a row of it: its staves side by side.
    if (const ColumnsDone* done = columns_done; done && done->measures && m >= 1 && m <= done->columns) {
        const short held = std::min(staves, done->staves);
        std::copy_n(done->measures->data() + (size_t)(m - 1) * (size_t)done->staves, held, into.begin() + 1);
        p = (short)(held + 1);
    }
    for (; p <= staves; p++) into[(size_t)p] = measure_at(m, p);
}

void CScoreRender::convert(CMeasure* mp, short m, short p, ColumnsDone* done)
{
    if (!done || (mp->flags & 0x02)) {
        conversion_graphique_midi(m, p, 1);
        return;
    }
    // Grown before the reference is taken, because a resize would leave an earlier reference
    // dangling.
    if (done->in_force.size() <= (size_t)p) done->in_force.resize((size_t)p + 1);
    EnVigueur& v = done->in_force[(size_t)p];
    aller_en_vigueur(v, m, p);
    conversion_graphique_midi(m, p, 1, v.clef, v.key);
}

// With param it makes the set-up pass and returns. Otherwise it clamps the range to the score,
// places the first column, then renders column by column, leaving the end tick in fin_jeu. An
// empty range returns the track unchanged.
Piste* CScoreRender::jouer_mesures(short first, short last, int32_t when, short param, short midi_file, Piste* pi,
                                   short not_track)
{
    if (!pi && (!doc || !set_cur_doc(id, sub_id ? sub_id : doc->cur_sub_doc))) return nullptr;
    if (!doc) return pi;
    mode = midi_file;
    track = pi;
    // An export walks its columns one call at a time, each made by the first track's walk.
    if (!param && midi_file > 0 && first == last && columns_done && columns_done->made_at(first, when))
        return render_made_column(first, when, midi_file);
    short staves = staff_count();
    if (param) {
        setup_pass(when, midi_file);
        return track;
    }
    short columns = staves ? doc->por[doc->sys[1]->por[1]]->tot_mes : 0;
    first = std::max<short>(first, 1);
    last = std::min(last, columns);
    if (staves == 0 || first > last) return track;
    ColumnsDone* done = columns_done;
    if (done) done->cover(last);
    // The measures of the column being made, each staff's looked up once (`taken` the column).
    short taken = 0;
    // Without shared records this happens on each call; with them, one render's start ticks serve
    // the later ones until the column is asked for at another tick.
    if (!done || done->started[(size_t)first] != when) {
        take_column(column_, first, staves);
        taken = first;
        for (short p = 1; p <= staves; p++)
            if (CMeasure* start = column_[(size_t)p]) start->start_time = when;
    }
    if (done) done->started[(size_t)first] = when;
    int32_t l1 = track_offset(first, midi_file);
    // A jump leaves the columns before it unplayed: the tempo their tracks set comes at once,
    // and a column the music comes back to begins again in the tempo it began with.
    if (midi_file == 0) column_begins(first, when, l1, saut_de_mesure != 0, 0, not_track);
    // Where a play starts, the effects in force are recorded, or given back after a jump.
    for (short p = 1; p <= staves && midi_file == 0; p++) {
        CMeasure* start = mesure_maitre(doc, first, p);
        if (!start) continue;
        Ins* ins = p <= doc->tot_ins ? &doc->ins[p] : nullptr;
        if (saut_de_mesure) {
            for (short k = 1; k <= start->effect.total(); k++) {
                short e = start->effect.get(k), v = start->value.get(k);
                // Start and end are the same tick, so the recorded value applies at once instead
                // of gliding.
                if (e == 1)
                    add_tempo(when, when, v, v);
                else if (ins)
                    ajouter_progression(e, p, ins->canal, ins->port, when, when, v, v, 0, 0);
            }
        } else {
            // Emptied first, so that starting here again replaces the earlier record instead of
            // adding duplicates to it.
            start->effect.clear();
            start->value.clear();
            for (short k = 1; k <= prog.total(); k++) {
                CEffectProgression* e = (CEffectProgression*)prog.get(k);
                if (e->portee != p) continue;
                short v = first == 1 ? valeur_de_base(e->effet, ins, doc->tempo)
                                     : get_valeur(e->effet, p, e->canal, e->port, when);
                start->value.add(v);
                start->effect.add(e->effet);
            }
        }
    }
    // The jump is used up by the first column; left set, the next live call would treat ordinary
    // progress as another jump.
    if (midi_file == 0) saut_de_mesure = 0;
    int32_t t = when;
    fin_jeu = when;
    const bool solo = any_solo(done);
    // The next column's measures, once asked for (`next_taken` the column).
    short next_taken = 0;
    for (short m = first; m <= last; m++) {
        // The MIDI values first: a free-length measure takes its length from them.
        const bool made = done && done->made[(size_t)m];
        int32_t dm = made ? done->longest[(size_t)m] : 0;
        if (!made && taken != m) {
            // The measures fetched ahead during the previous column are taken over by a swap,
            // which avoids a second lookup and keeps both buffers' storage.
            if (next_taken == m)
                column_.swap(next_column_);
            else
                take_column(column_, m, staves);
            taken = m;
        }
        // The next column's measures are asked for while this one's are converted.
        if (done && m < columns && done->made.size() > (size_t)m + 1 && !done->made[(size_t)m + 1]) {
            take_column(next_column_, (short)(m + 1), staves);
            next_taken = (short)(m + 1);
            for (short p = 1; p <= staves; p++) prefetch_object(next_column_[(size_t)p]);
        }
        // The longest measure is read in the same pass where none needs converting; a
        // conversion may change the lengths, which are then read again after them all.
        bool converted = false;
        for (short p = 1; p <= staves && !made; p++) {
            CMeasure* mp = column_[(size_t)p];
            if (!mp) continue;
            // A measure with both low flag bits set skips the conversion. Otherwise the voices are
            // assigned before the values are made, and the held notes are checked after them.
            if ((mp->flags & 0x03) != 0x03) {
                assigner_voix_mesure(m, p);
                convert(mp, m, p, done);
                verifier_tenues_notes(m, p);
                converted = true;
            }
            dm = std::max(dm, mp->length);
        }
        if (converted) {
            dm = 0;
            for (short p = 1; p <= staves; p++)
                if (CMeasure* mp = column_[(size_t)p]) dm = std::max(dm, mp->length);
        }
        if (done) {
            done->made[(size_t)m] = 1;
            done->longest[(size_t)m] = dm;
        }
        CMeasure* m1 = measure_at(m, 1);
        int32_t db = m1 ? m1->length_beat : 0;
        int32_t beats = db > 0 ? dm / db : 0;
        // MIDI clock runs at 24 pulses per quarter note, thus one each 20 ticks at 480: a column
        // of 1920 ticks sends 96.
        if (sync_output && midi_file == 0)
            for (int32_t k = 0; k < dm / 20; k++) {
                char clock = (char)0xF8;
                emit(sync_output, t + 20 * k, 1, &clock, 1);
            }
        // A render into a track renders its own staff alone.
        const short first_staff = midi_file ? midi_file : (short)1;
        // A track whose staff number exceeds the staves of the system gets an empty loop here, and
        // the column still advances the time.
        const short last_staff = midi_file ? std::min(midi_file, staves) : staves;
        for (short p = first_staff; p <= last_staff; p++) {
            if (p == 1 && metronome && midi_file == 0) metronome_clicks(t, db, beats);
            render_staff(m, p, t, dm, l1, solo, not_track);
        }
        t += dm;
        l1 += dm;
        fin_jeu = t;
        // Comes after the staves, whose symbol rules may have added progressions in this column.
        track = generer_effets(t, midi_file, track);
    }
    return track;
}

// The symbol rules run before the notes, and the replay comes last because it leaves out what the
// notation has already sounded. A staff that does not sound gets an all-notes-off and gives its
// tempo marks alone.
void CScoreRender::render_staff(short m, short p, int32_t t, int32_t dm, int32_t l1, bool solo, short not_track)
{
    if (p > doc->tot_ins) return;
    Ins* ins = &doc->ins[p];
    CMeasure* mp = measure_at(m, p);
    bool valid = ins->canal >= 1 && ins->canal <= 16 && ins->port >= 1 && ins->port <= 4;
    if ((!solo || ins->solo) && ins->play) {
        if (valid && mp) {
            notated.drop_before(t);
            const bool replays = !not_track && !recording_staff(p);
            // A staff played from its notation replays only the controllers its notation cannot
            // hold (see replay_track).
            note_replay = replays && mp->tot_event > 0 && !(ins->in_roll & 1);
            // Most measures hold no symbol, whose rules alone play.
            if (mp->count_of_kind(KIND_SYMBOL) > 0) {
                symbol_rules(mp, m, p, ins, t, dm);
                if (!tempo_only) ornament_rules(mp, m, p, ins, t, dm);
            }
            if (!tempo_only) render_notes(mp, m, p, ins, t);
            note_replay = false;
            if (replays) replay_track(mp, p, ins, t, l1);
        }
    } else if (valid) {
        // Controller 123 is all notes off; it stops notes still held when a staff is muted during
        // play.
        char off[3] = {(char)(0xB0 + ins->canal - 1), 123, 0};
        emit(ins->port, t, 3, off, 1);
        // The tempo is the whole score's: the marks of a staff that does not sound (the melody
        // left to the finger while Start plays the band) still give it.
        if (mp && mp->count_of_kind(KIND_SYMBOL) > 0) {
            const bool was_tempo_only = tempo_only;
            tempo_only = true;
            symbol_rules(mp, m, p, ins, t, dm);
            // The former value is restored, since a tempo map render has the flag set for its
            // whole run.
            tempo_only = was_tempo_only;
        }
    }
}

// Depends on made_at having confirmed the column, because the stored length is used without
// looking at the measures again. It still moves fin_jeu and the effects on, as the full walk
// would.
Piste* CScoreRender::render_made_column(short m, int32_t when, short p)
{
    ColumnsDone& done = *columns_done;
    const int32_t dm = done.longest[(size_t)m];
    const int32_t l1 = track_offset(m, p);
    if (p <= staff_count()) render_staff(m, p, when, dm, l1, any_solo(&done), 0);
    fin_jeu = when + dm;
    return track = generer_effets(when + dm, p, track);
}

void wait_for_set_up(int32_t ms)
{
    if (!platform::midi_clock()->driven()) wait_ms_keeping_input(ms);
}
