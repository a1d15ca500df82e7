/*
 * Keeps, for an effect of a staff, a step function of values over ticks, and turns the points that
 * come due into MIDI messages while a score is rendered. ajouter_progression finds or creates the
 * progression and adds a curve to it, get_valeur reads it, and generer_effets sends what came due
 * and folds it away. last_unit_effet marks how far the sending has got, so the curves of a stretch
 * have to be added before generer_effets is called for its end. Tempo runs beside this: it is
 * sampled from tempo_curve and written in an export only.
 */
#include "midi/EffectProgression.h"

#include <algorithm>

#include "midi/ScoreRender.h"
#include "score/Document.h"
#include "score/MusicGlobals.h"
#include "score/Piste.h"

short valeur_de_base(short effet, Ins* ins, short tempo)
{
    // Answered before the null check, since the tempo needs no instrument.
    if (effet == 1) return tempo;
    if (!ins) return 0;
    switch (effet) {
    case 2: return ins->velocity;
    case 4: return ins->patch;
    case 5: return ins->atp;
    case 6: return ins->atm;
    case 7: return ins->pitch_bend;
    case 8: return ins->transpo;
    case 9: return ins->duree;
    case 10: return ins->depart;
    default: break;
    }
    // Effects 100 to 227 are controllers 0 to 127: 107 reads effet[7], and when that holds 255,
    // the mark for no value, the answer is 100.
    if (effet < 100 || effet > 227) return 0;
    short c = (short)(effet - 100);
    if (ins->effet[c] != 255) return ins->effet[c];
    // An instrument that holds no value for a controller has the synthesizer's reset value in
    // force (rather than 255, which would be sent as 127: a pedal left down after a local mark).
    return c == 7 ? 100 : c == 10 ? 64 : c == 11 ? 127 : 0;
}

CEffectProgression::CEffectProgression(short effet_, short portee_, short canal_, short port_, short base)
    : effet(effet_), portee(portee_), canal(canal_), port(port_)
{
    uid = KIND;
    // This point at -1 is never removed, so value_at has an answer before the first curve and
    // point_at a predecessor to copy.
    value.push_back(base);
    unit.push_back(-1);
}

short CEffectProgression::value_at(int32_t u) const
{
    short v = value[0];
    for (size_t i = 1; i < unit.size() && unit[i] <= u; i++) v = value[i];
    return v;
}

// The search starts at 1, past the base point. A new point copies its predecessor's value, so
// value_at answers the same as before until the caller changes it.
size_t CEffectProgression::point_at(int32_t tick)
{
    size_t i = 1;
    while (i < unit.size() && unit[i] < tick) i++;
    if (i < unit.size() && unit[i] == tick) return i;
    unit.insert(unit.begin() + (long)i, tick);
    value.insert(value.begin() + (long)i, value[i - 1]);
    return i;
}

void CEffectProgression::add_curve(int32_t start, int32_t stop, short v1, short v2, short relatif, short local,
                                   int32_t step)
{
    if (stop < start) return;
    // A curve of no length would make `linear` divide by zero; it becomes a single point.
    if (start == stop) {
        value[point_at(start)] = v1;
        return;
    }
    // A pitch bend at tempo 3 asks for a step of 4 * 3 / 15 = 0, with which the ramp loops would
    // never end.
    if (step < 1) step = 1;
    size_t from = point_at(start);
    size_t to = point_at(stop);
    // Done before the curve changes anything, while value[from] is still the old value. The return
    // point lies past `to`, so the loops below leave it alone.
    if (local) {
        unit.insert(unit.begin() + (long)to + 1, stop + 1);
        value.insert(value.begin() + (long)to + 1, value[from]);
    }
    // Multiplies before dividing: from 40 to 100 over ticks 0 to 480, tick 120 gets 40 + 60 * 120
    // / 480 = 55.
    auto linear = [&](int32_t tick, short a, short b) {
        return (short)(a + (int32_t)(b - a) * (tick - start) / (stop - start));
    };
    if (!relatif) {
        if (v1 == v2) {
            for (size_t i = from; i <= to; i++) value[i] = v1;
            return;
        }
        // With the points strictly inside erased, the stop point sits at from + 1 and takes v2
        // exactly; the step points are then inserted in front of it.
        unit.erase(unit.begin() + (long)from + 1, unit.begin() + (long)to);
        value.erase(value.begin() + (long)from + 1, value.begin() + (long)to);
        value[from] = v1;
        value[from + 1] = v2;
        size_t at = from + 1;
        for (int32_t tick = start + step; tick < stop; tick += step, at++) {
            unit.insert(unit.begin() + (long)at, tick);
            value.insert(value.begin() + (long)at, linear(tick, v1, v2));
        }
        return;
    }
    if (v1 == v2) {
        for (size_t i = from; i <= to; i++) value[i] = (short)(value[i] + v1);
        return;
    }
    // The points must all exist before values are shifted, or a new one would copy a shifted
    // value. The insertions move the stop point, hence the second lookup. Over a level of 64, a
    // ramp from 0 to 20 in 240 ticks with step 120 gives 64, 74, 84.
    for (int32_t tick = start + step; tick < stop; tick += step) point_at(tick);
    to = point_at(stop);
    for (size_t i = from; i <= to; i++) value[i] = (short)(value[i] + linear(unit[i], v1, v2));
}

void CEffectProgression::generate_effect(int32_t u, int32_t from, CScoreRender* render, short instrument_canal)
{
    auto clamp7 = [](int32_t v) { return (char)std::clamp<int32_t>(v, 0, 127); };
    for (size_t i = 1; i < unit.size() && unit[i] <= u; i++) {
        // A point added behind the last generated tick is not sent, but it still takes part in the
        // folding below.
        if (unit[i] < from) continue;
        char b[4] = {0, 0, 0, 0};
        short len = 3;
        int32_t when = unit[i];
        short v = value[i];
        char ch = (char)(canal - 1);
        if (effet == 4) {
            b[0] = (char)(0xC0 + ch);
            b[1] = clamp7(v);
            len = 2;
            // One tick early, to come before what is emitted on the point's own tick; a point at 0
            // is held at 0 by the max below.
            when--;
        } else if (effet == 5) {
            // The second byte of a key pressure is the key, which such a progression carries in
            // `canal`; the channel therefore comes from the instrument.
            b[0] = (char)(0xA0 + instrument_canal - 1);
            b[1] = clamp7(canal);
            b[2] = clamp7(v);
        } else if (effet == 6) {
            b[0] = (char)(0xD0 + ch);
            b[1] = clamp7(v);
            len = 2;
        } else if (effet == 7) {
            // Value 0 is the centre, 8192, sent as 0 then 64, low seven bits first.
            int32_t w = std::clamp<int32_t>(v + 8192, 0, 16383);
            b[0] = (char)(0xE0 + ch);
            b[1] = (char)(w & 0x7F);
            b[2] = (char)(w >> 7);
        } else if (effet >= 100 && effet <= 227) {
            b[0] = (char)(0xB0 + ch);
            b[1] = (char)(effet - 100);
            b[2] = clamp7(v);
            when--;
        } else {
            // The remaining effects, such as velocity or transposition, have no message and are
            // only read through get_valeur.
            continue;
        }
        render->emit(port, std::max<int32_t>(0, when), len, b, 1);
    }
    // Only the value in force and what is still to come are kept.
    size_t last = 0;
    while (last + 1 < unit.size() && unit[last + 1] <= u) last++;
    // With points at -1, 0, 120 and 240 and u = 120, the value of 120 moves to entry 0 and only
    // 240 remains after it. Earlier ticks then read that value too.
    if (last > 0) {
        value[0] = value[last];
        unit.erase(unit.begin() + 1, unit.begin() + (long)last + 1);
        value.erase(value.begin() + 1, value.begin() + (long)last + 1);
    }
}

// ---- The render's progressions ------------------------------------------------------------

CEffectProgression* CScoreRender::find_progression(short effet, short portee)
{
    for (short i = 1; i <= prog.total(); i++) {
        auto* e = (CEffectProgression*)prog.get(i);
        if (e->effet == effet && e->portee == portee) return e;
    }
    return nullptr;
}

void CScoreRender::ajouter_progression(short effet, short portee, short canal, short port, int32_t start_unit,
                                       int32_t stop_unit, short start_val, short stop_val, short relatif, short local)
{
    CEffectProgression* e = find_progression(effet, portee);
    if (!e) {
        Ins* ins = doc && portee >= 1 && portee <= doc->tot_ins ? &doc->ins[portee] : nullptr;
        // Channel and port are fixed here; later calls for the same effect and staff only add
        // curves. prog owns the object until reset_effets.
        e = new CEffectProgression(effet, portee, canal, port, valeur_de_base(effet, ins, doc ? doc->tempo : 100));
        prog.add((intptr_t)e);
    }
    // Ramps get a point every beat's worth of ticks at the tempo in force, four times as many
    // for pitch bend.
    int32_t tempo = tempo_at(start_unit);
    // At tempo 120 a pitch bend gets a point every 32 ticks, other effects every 120.
    e->add_curve(start_unit, stop_unit, start_val, stop_val, relatif, local, effet == 7 ? 4 * tempo / 15 : tempo);
}

short CScoreRender::get_valeur(short effet, short portee, short, short, int32_t unit)
{
    CEffectProgression* e = find_progression(effet, portee);
    // A tick of -1 asks for the base value even when a progression exists.
    if (e && unit != -1) return e->value_at(unit);
    Ins* ins = doc && portee >= 1 && portee <= doc->tot_ins ? &doc->ins[portee] : nullptr;
    return valeur_de_base(effet, ins, doc ? doc->tempo : 100);
}

Piste* CScoreRender::generer_effets(int32_t unit, short midi_file, Piste* pi)
{
    mode = midi_file;
    track = pi;
    // Most columns of an export end with nothing of the effects to write.
    if (midi_file && effects_settled()) {
        tempo_curve.drop_before(unit);
        last_unit_effet = unit;
        return track;
    }
    for (short i = 1; i <= prog.total(); i++) {
        auto* e = (CEffectProgression*)prog.get(i);
        Ins* ins = doc && e->portee >= 1 && e->portee <= doc->tot_ins ? &doc->ins[e->portee] : nullptr;
        e->generate_effect(unit, last_unit_effet, this, ins ? ins->canal : e->canal);
    }
    if (midi_file) {
        if (last_unit_effet != unit && writes_tempo) {
            const int32_t step = std::max<short>(last_tempo_effet, 1);
            // A tempo that stays the same from the start on changes at most there.
            const bool flat = tempo_curve.flat_from(last_unit_effet) && tempo_at(last_unit_effet) >= 1;
            // One look is enough when flat. A tempo below 1 is excluded because last_tempo_effet
            // is held at 1 or more and would never equal it, so the loop would send at each step.
            const int32_t until = flat ? std::min(last_unit_effet, unit) : unit;
            for (int32_t u = last_unit_effet; u <= until; u += step) {
                short v = tempo_at(u);
                if (v == last_tempo_effet) continue;
                char event[4] = {1, (char)(v >> 8), (char)(v & 0xFF), (char)kTempoFromNotation};
                emit(0, u, 4, event, 0);
                last_tempo_effet = std::max<short>(v, 1);
            }
        }
        tempo_curve.drop_before(unit);
    }
    last_unit_effet = unit;
    return track;
}

// One progression is enough to answer false, even with all its points folded. A flat tempo that
// differs from the last one sent still has to be written.
bool CScoreRender::effects_settled() const
{
    if (prog.total() > 0) return false;
    return !writes_tempo ||
        (tempo_curve.flat_from(last_unit_effet) && tempo_curve.value(last_unit_effet) == last_tempo_effet);
}

void CScoreRender::reset_effets()
{
    // prog holds plain pointers, so the objects are deleted before the list is cleared.
    for (short i = 1; i <= prog.total(); i++) delete (CEffectProgression*)prog.get(i);
    prog.clear();
    last_unit_effet = 0;
    if (doc) last_tempo_effet = std::max<short>(doc->tempo, 1);
    tempo_curve.reset(last_tempo_effet);
}
