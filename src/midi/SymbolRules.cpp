// The play rules of symbols, first pass: tempo changes, effect curves, instrument changes and
// System Exclusive messages, read through numbered play parameters from the symbol's definition
// and its chain of rules.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "midi/EffectProgression.h"
#include "midi/ScoreRender.h"
#include "midi/SymbolRules.h"
#include "midi/Synthe.h"
#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/DocumentServices.h"
#include "score/ToolNumbers.h"
#include "score/MusicGlobals.h"
#include "framework/Vector.h"
#include "score/SymbolDefinitions.h"

// Returns the index, counted from 1, of the note or rest nearest to `x`, or 0 when the measure has
// neither. At equal distance the earlier item wins.
short trouver_index_note_silence_proche(CMeasure* measure, short x)
{
    short best = 0;
    int32_t distance = 0;
    for (short i = 1; i <= measure->total(); i++) {
        CNote* n = measure->get_note_item(i);
        CRest* r = measure->get_rest_item(i);
        if (!n && !r) continue;
        int32_t d = std::abs((n ? n->x : r->x) - x);
        if (best == 0 || d < distance) {
            best = i;
            distance = d;
        }
    }
    return best;
}

// Turns a horizontal position, counted from the left of measure `m`, into time from the start of
// that measure. It may run on into later measures: with a width of 200 and a length of 1920, x =
// 250 becomes x = 50 in the next measure with 1920 already summed. Past the last measure the
// result is the length walked so far, and 0 without a document.
int32_t trouver_reference_temps(short m, short staff, int32_t x)
{
    int32_t sum = 0;
    for (CMeasure* measure; (measure = doc ? mesure_maitre(doc, m, staff) : nullptr) != nullptr; m++) {
        if (x > measure->width) {
            x -= measure->width;
            sum += measure->length;
            continue;
        }
        short near = trouver_index_note_silence_proche(measure, (short)x);
        if (near) {
            CNote* n = measure->get_note_item(near);
            return sum + (n ? n->start : measure->get_rest_item(near)->start);
        }
        // Reached only in a measure without notes or rests, where time is shared out evenly. Width
        // 220, front 20, length 1920 and x = 120 give 100 * 1920 / 200 = 960.
        int32_t room = measure->width - measure->front;
        // A measure with no room after its front places everything at its start.
        if (room > 0) sum += std::max<int32_t>(0, (x - measure->front) * measure->length / room);
        return sum;
    }
    return sum;
}

// At level 1, or at every level when asked, parameters come from the symbol itself; otherwise from
// the definition's global ones.
RuleReader::RuleReader(CSymbol* s, Definition* d, bool local_everywhere, short level_)
    : sym(s), def(d), local(local_everywhere || level_ == 1)
{}

short RuleReader::operator()(short n) const
{
    return local ? sym->get_local_param(def, n) : get_global_param(def, n);
}

// The unscaled width depends on the definition's type, then P(3) scales it as a percentage: 80 at
// 150 gives 120. The result is at least 1, also when the type has no drawing, so the right edge
// stays beyond the left one.
int32_t drawn_width(Definition* def, const RuleReader& P, bool curve_right_end)
{
    int32_t w = 0;
    if (def->type == 1 && def->gr) {
        short v;
        // Copied bytewise because `gr` is untyped here and the second short need not be read
        // through a matching type.
        std::memcpy(&v, static_cast<const char*>(def->gr) + 2, 2);
        w = v;
    } else if (def->type == 2 && def->gr) {
        w = static_cast<Vect_dessin*>(def->gr)->x2;
    } else if (def->type == 3) {
        w = curve_right_end ? P(11) : P(11) - P(7);
    }
    return std::max<int32_t>(1, w * P(3) / 100);
}

// When nothing carries `note_id` the result is 0 with both pointers null. A note at the very start
// also gives 0, so only the pointers tell the two apart.
int32_t attached_start(CMeasure* measure, short note_id, CNote** note, CRest** rest)
{
    *note = nullptr;
    *rest = nullptr;
    for (short i = 1; i <= measure->total(); i++) {
        CNote* n = measure->get_note_item(i);
        CRest* r = measure->get_rest_item(i);
        if (n && n->sid == note_id) {
            *note = n;
            return n->start;
        }
        if (r && r->sid == note_id) {
            *rest = r;
            return r->start;
        }
    }
    return 0;
}

// Time that a width `w` takes up in a measure lasting `dm`: 50 out of a room of 200 in 1920 gives
// 480. It is 0 when the front leaves no room.
int32_t share_of_measure(int32_t dm, int32_t w, CMeasure* measure)
{
    int32_t room = measure->width - measure->front;
    return room > 0 ? dm * w / room : 0;
}

short playable_rule_tempo(int32_t tempo)
{
    // Limited before the cast, while the sum of a relative rule still has its full 32 bits.
    return (short)std::clamp<int32_t>(tempo, kSlowestRuleTempo, kFastestRuleTempo);
}

// Goes backwards to the latest rule that set a tempo outright. Held, relative and table rules are
// passed over, so 120 followed by a gradual slowing gives 120 again.
short tempo_brought_back(const std::vector<TempoRuleMet>& before, short piece_tempo)
{
    for (auto r = before.rbegin(); r != before.rend(); ++r)
        if (r->outright) return r->tempo;
    return piece_tempo;
}

// An ATempo definition with a play rule of its own anywhere in its chain is left to that rule;
// otherwise both would set the tempo.
bool brings_tempo_back(Definition* def)
{
    if (def->id != tool::ATempo) return false;
    bool ruled = false;
    for_each_rule(def, [&](short) { ruled = ruled || (def->jeu && def->jeu->type != 0); });
    return !ruled;
}

bool holds_tempo_brought_back(CMeasure* measure)
{
    if (measure->count_of_kind(KIND_SYMBOL) == 0) return false;
    for (short i = 1; i <= measure->total(); i++) {
        CSymbol* sym = measure->get_symbol_item(i);
        Definition* def = sym && pal ? pal->get_definition(sym->tool_id) : nullptr;
        if (def && brings_tempo_back(def)) return true;
    }
    return false;
}

// Gathers tempo rules from the first column up to `x` in column `m`. The order is column, then
// staff, then the order within the measure, and `tempo_brought_back` relies on it: within one
// column a rule on a later staff counts as later whatever its x.
std::vector<TempoRuleMet> tempo_rules_before(short m, int32_t x)
{
    std::vector<TempoRuleMet> met;
    // Stays 0 without a document or first system, which gives an empty list.
    const short staves = doc && doc->sys && doc->sys[1] ? doc->sys[1]->tot_por : (short)0;
    for (short column = 1; column <= m; column++)
        for (short p = 1; p <= staves; p++) {
            CMeasure* measure = mesure_maitre(doc, column, p);
            if (!measure) continue;
            for_each_symbol_rule(measure, [&](CSymbol* sym, Definition* def, short level) {
                const RuleReader P(sym, def, false, level);
                // The `return` leaves only this rule; the walk goes on with the next one. Position
                // matters in the last column alone.
                if (P(14) != 1 || (column == m && P(1) > x)) return;
                // Outright means one fixed value that is neither held nor relative to the tempo
                // before it.
                met.push_back({P(20) == 1 && P(23) == 0 && P(24) == 0, P(21)});
            });
        }
    return met;
}

bool CScoreRender::rules_play(short p)
{
    return score_at_work(working_mode) && !(recording_staff(p) && doc->auto_erase);
}

short rule_pass(bool held)
{
    return held ? kHeldRulesPass : kLastingRulesPass;
}

// Lasting rules run before held ones over the whole measure. A held rule reads the value in force
// when it starts, to add to it or put it back at its end, so the lasting changes must already be
// there. Tempo words without a rule come last.
void CScoreRender::symbol_rules(CMeasure* measure, short m, short p, Ins* ins, int32_t t, int32_t dm)
{
    if (!rules_play(p)) return;
    for (short pass = kLastingRulesPass; pass <= kHeldRulesPass; pass++)
        for_each_symbol_rule(measure, [&](CSymbol* sym, Definition* def, short level) {
            const RuleReader P(sym, def, false, level);
            const short kind = P(14);
            if (kind != 0 && kind != 11 && (!tempo_only || kind == 1) && rule_pass(P(23) != 0) == pass)
                run_rule(sym, def, level, measure, m, p, ins, t, dm);
        });
    bring_tempo_back(measure, m, t);
}

void CScoreRender::bring_tempo_back(CMeasure* measure, short m, int32_t t)
{
    if (measure->count_of_kind(KIND_SYMBOL) == 0) return;
    for (short i = 1; i <= measure->total(); i++) {
        CSymbol* sym = measure->get_symbol_item(i);
        Definition* def = sym && pal ? pal->get_definition(sym->tool_id) : nullptr;
        if (!def || !brings_tempo_back(def)) continue;
        // As a tempo word: a little after the start of its measure.
        set_tempo(t + kTempoRuleLead,
                  tempo_brought_back(tempo_rules_before(m, sym->get_local_param(def, 1)), doc->tempo));
    }
}

// Plays one rule in three steps: where it starts (`delta` from the measure's start `t`), how long
// it lasts, and what it sets, either one value (P(20) is 1) or a curve through a table of points.
// Tempo goes to the tempo list, everything else to `ajouter_progression`, except exclusive
// messages, which leave at once without start or duration.
void CScoreRender::run_rule(CSymbol* sym, Definition* def, short level, CMeasure* measure, short m, short p, Ins* ins,
                            int32_t t, int32_t dm)
{
    RuleReader P(sym, def, false, level);
    const short kind = P(14);
    Jeu* rule = def->jeu;
    if (kind == 12) {
        if (!rule || rule->tot < 1 || !rule->tab) return;
        char bytes[256];
        // `tab` counts from 1 and holds one byte per entry; entries beyond the buffer are not
        // sent.
        short n = (short)std::min<int32_t>(rule->tot, sizeof bytes);
        for (short k = 0; k < n; k++) bytes[k] = (char)(rule->tab[k + 1] & 0xFF);
        emit_exclusive(n, bytes, ins->port);
        return;
    }
    // Control changes are numbered from 100 up, so P(22) = 7 becomes effect 107;
    // `change_instrument` uses the same offset.
    short effect = kind == 3 ? (short)(100 + P(22)) : kind;
    short canal = ins->canal;
    int32_t delta = 0;
    short reference = P(15);
    if (reference == 2 && sym->note_id != 0) {
        CNote* n;
        CRest* r;
        delta = attached_start(measure, sym->note_id, &n, &r);
        // Effect 5 belongs to a single note, so its pitch travels in the place of the channel; 0
        // when the symbol hangs on a rest.
        if (effect == 5) canal = n ? n->pitch : (short)0;
        if (kind == 1) delta += kTempoRuleLead;
    } else if (reference == 1 || reference == 2) {
        delta = trouver_reference_temps(m, p, P(1));
    } else if (kind == 1) {
        delta = kTempoRuleLead;
    }
    // Keeps a rule from starting before its own measure.
    delta = std::max<int32_t>(delta, 0);
    int32_t duration;
    if (P(16) == 2) {
        int32_t w = drawn_width(def, P, false);
        // The length is the time at the drawing's right edge less the start. When both edges fall
        // nearest the same note this is 0, and the share of the measure's width is used instead.
        duration = trouver_reference_temps(m, p, P(1) + w) - delta;
        if (duration < 1) duration = share_of_measure(dm, w, measure);
    } else {
        // Measures, quarters and 480ths: 1, 2 and 0 with a `dm` of 1920 give 2880.
        duration = dm * P(17) + 480 * P(18) + P(19);
    }
    const int32_t at = t + delta;
    const bool local = P(23) != 0, relatif = P(24) != 0;
    // Points of a table: (percent of the duration, value); the first and last three values may
    // come from parameters.
    std::vector<std::pair<int32_t, short>> points;
    if (P(20) != 1 && rule && rule->tab) {
        // The table holds pairs counted from 1, percent then value. With five points, P(25) to
        // P(27) replace the first three values and P(29) and P(30) the last two; in a short table
        // the first branch wins. A percent of 50 over 960 lands 480 after `at`.
        short total = (short)(rule->tot / 2);
        for (short j = 1; j <= total; j++) {
            short v = rule->tab[2 * j];
            if (j <= 3)
                v = P((short)(24 + j));
            else if (j >= total - 2)
                v = P((short)(30 - (total - j)));
            points.push_back({at + rule->tab[2 * j - 1] * duration / 100, v});
        }
    }
    if (kind == 1) {
        // Read before anything is added below, as it is both the base of a relative rule and the
        // tempo a held rule gives back.
        short n = tempo_at(at);
        short add = relatif ? n : (short)0;
        if (P(20) == 1) {
            short v = playable_rule_tempo(P(21) + add);
            if (!local) {
                set_tempo(at, v);
            } else if (duration != 0) {
                // A held tempo fills its duration, then the second call restores the old one. With
                // no duration it does nothing.
                add_tempo(at, at + duration, v, v);
                add_tempo(at + duration, at + duration, n, n);
            }
            return;
        }
        for (size_t j = 0; j < points.size(); j++) {
            short v = playable_rule_tempo(points[j].second + add);
            // A lasting curve opens with `set_tempo`, a held one with a single point; from then on
            // each step runs from the previous point to this one.
            if (j == 0 && !local)
                set_tempo(at, v);
            else if (j == 0)
                add_tempo(at, at, v, v);
            else
                add_tempo(points[j - 1].first, points[j].first, playable_rule_tempo(points[j - 1].second + add), v);
        }
        if (local && !points.empty()) {
            const short last = playable_rule_tempo(points.back().second + add);
            // A table that stops before 100 percent keeps its last tempo until the duration ends,
            // and only then does the old one return.
            if (points.back().first < at + duration) add_tempo(points.back().first, at + duration, last, last);
            add_tempo(at + duration, at + duration, n, n);
        }
        return;
    }
    const short port = ins->port;
    if (P(20) == 1) {
        short v = P(21);
        // Here P(21) is an instrument number, not an effect value, so held and relative have no
        // bearing.
        if (def->id == tool::InstrumentSymbol) {
            change_instrument(ins, p, v, at);
            return;
        }
        if (!local)
            ajouter_progression(effect, p, canal, port, at, at, v, v, relatif, 0);
        else if (duration != 0)
            ajouter_progression(effect, p, canal, port, at, at + duration, v, v, relatif, 1);
        return;
    }
    if (points.empty()) return;
    // Must be read before the first point is added, or the curve's own value would be taken as the
    // base and given back at the end.
    short n = get_valeur(effect, p, canal, port, at);
    short add = relatif ? n : (short)0;
    for (size_t j = 0; j < points.size(); j++) {
        short v = (short)(points[j].second + add);
        if (j == 0) {
            ajouter_progression(effect, p, canal, port, points[0].first, points[0].first, v, v, 0, 0);
            continue;
        }
        // Inner segments start one unit after the previous point so that they don't overlap there;
        // the first and last segments start on the point itself. With five points, the segments to
        // the third and fourth are shifted.
        int32_t from = points[j - 1].first + (j >= 2 && j + 1 < points.size() ? 1 : 0);
        ajouter_progression(effect, p, canal, port, from, points[j].first, (short)(points[j - 1].second + add), v, 0,
                            0);
    }
    if (local) {
        // The old value returns just after the last point, not at the end of the duration as a
        // tempo does.
        int32_t back = points.back().first + 1;
        ajouter_progression(effect, p, canal, port, back, back, n, n, 0, 0);
    }
}

// Sends the bank selection and then the program, both at `at`; the order matters because a
// synthesizer applies the bank at the program change. An unknown synthesizer or number leaves
// everything as it was.
void CScoreRender::change_instrument(Ins* ins, short p, short number, int32_t at)
{
    Synthe* syn = get_synthe(ins->synthe);
    if (!syn) return;
    Instrument* found = nullptr;
    for (short k = 1; k <= syn->tot_instr && !found; k++)
        if (syn->instr[k].num == number) found = &syn->instr[k];
    if (!found) return;
    char bytes[24];
    short n = envoyer_message_banque(syn, trouver_index_banque(syn, found->bank), ins->port, ins->canal, bytes);
    // The bank messages are taken three bytes at a time. Control changes become progressions, so
    // B0 00 05 is effect 100 with value 5; other or shorter pieces are emitted as they are.
    for (short k = 0; k < n; k += 3) {
        short piece = (short)std::min(3, n - k);
        unsigned char status = (unsigned char)bytes[k];
        if (piece == 3 && (status & 0xF0) == 0xB0) {
            short effect = (short)(100 + (bytes[k + 1] & 0x7F));
            ajouter_progression(effect, p, ins->canal, ins->port, at, at, bytes[k + 2], bytes[k + 2], 0, 0);
        } else {
            emit(ins->port, at, piece, bytes + k, 1);
        }
    }
    // Instruments count from 1, MIDI programs from 0.
    short program = (short)(found->num - 1);
    ajouter_progression(4, p, ins->canal, ins->port, at, at, program, program, 0, 0);
}
