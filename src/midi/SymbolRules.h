#pragma once
// What the two passes of symbol play rules share: the reading of play parameters, the chain of
// rules of a definition, the drawn width of a symbol and the note or rest it is attached to.

#include <cstdint>
#include <vector>

#include "score/CMeasure.h"
#include "score/SymbolDefinitions.h"
#include "score/ToolsManager.h"

// Reads play parameter n of a symbol's rule: the symbol's own value (else the definition's) on
// the first level of a chain, or on every level with `local_everywhere`; the definition's on
// the other levels.
class RuleReader {
public:
    RuleReader(CSymbol* s, Definition* d, bool local_everywhere, short level);
    short operator()(short n) const;

private:
    CSymbol* sym;
    Definition* def;
    bool local;
};

// Runs f(level) for each rule of the symbol's chain (levels 1 to 5), with the definition's rule
// pointing at that level while it runs. A definition without a rule of its own whose `sym_id`
// names one that has its own plays that one's chain, with its options lent for the time.
template <class F> void for_each_rule(Definition* def, F f)
{
    Jeu* saved = def->jeu;
    short options = def->options;
    Jeu* chain = def->jeu;
    short own_kind = chain ? chain->type : 0;
    if (own_kind == 0 && def->sym_id != 0 && pal)
        if (Definition* from = pal->get_definition(def->sym_id))
            if (from->options & 0x2000) {
                chain = from->jeu;
                def->options = from->options;
            }
    short level = 1;
    for (Jeu* j = chain; j && level <= 5; j = j->jeu, level++) {
        def->jeu = j;
        f(level);
    }
    def->jeu = saved;
    def->options = options;
}

// The rules of a measure's symbols run in two passes: first those that set a value from their
// time on (a forte, a tempo), then those that hold theirs for a while only and give back the
// value they found (an accent, a sforzando, a fermata), so that a mark held on a note gives
// back the dynamic or the tempo written with it, whichever of the two was put first.
// A tempo rule takes effect this many ticks after the note or rest it is put on, or after the
// start of its measure when it stands by neither its position nor a note.
constexpr int32_t kTempoRuleLead = 50;
// The slowest tempo a tempo rule plays, the lowest its dialog offers: a rule that asks for less
// (0 typed among all its parameters, or a relative slowing past the tempo in force) plays this,
// where the clock would stand still, the note held for ever, or the export hurry at its limit.
constexpr short kSlowestRuleTempo = 10;
// The fastest a tempo rule plays, the highest its dialog offers: a faster one typed among all
// its parameters outran the play, which stopped before the end of the piece.
constexpr short kFastestRuleTempo = 480;
// The tempo a tempo rule asking for `tempo` plays.
short playable_rule_tempo(int32_t tempo);
constexpr short kLastingRulesPass = 0;
constexpr short kHeldRulesPass = 1;
// The pass of a rule: `held` when it lasts only for its length (parameter 23).
short rule_pass(bool held);

// Runs f(sym, def, level) for every level of the rule chain of every symbol of the measure that
// has a definition.
template <class F> void for_each_symbol_rule(CMeasure* measure, F f)
{
    // Most measures hold no symbol: their items are not read for one.
    if (measure->count_of_kind(KIND_SYMBOL) == 0) return;
    for (short i = 1; i <= measure->total(); i++) {
        CSymbol* sym = measure->get_symbol_item(i);
        Definition* def = sym && pal ? pal->get_definition(sym->tool_id) : nullptr;
        if (def) for_each_rule(def, [&](short level) { f(sym, def, level); });
    }
}

// The drawn width of a symbol times its width scale (parameter 3) in percent, at least 1: a
// bitmap's width, a vector drawing's right edge, a curve's span (or its right end alone).
int32_t drawn_width(Definition* def, const RuleReader& P, bool curve_right_end);
// The start of the note or rest that carries `note_id`, which *note or *rest receives; 0 and
// both null when none does.
int32_t attached_start(CMeasure* measure, short note_id, CNote** note, CRest** rest);
// dm * w over the measure's room after its front; 0 for a measure without room.
int32_t share_of_measure(int32_t dm, int32_t w, CMeasure* measure);

// A tempo rule met in a score, in the score's order: `outright` when it sets its tempo as such
// (one value, neither relative to the tempo in force nor held for a while only: a tempo word, a
// metronome mark), not when it changes the tempo in force (a ritardando, an accelerando, the
// hold of a fermata).
struct TempoRuleMet {
    bool outright;
    short tempo;
};
// The tempo "a tempo" brings back: the last one set outright before it, else the piece's own.
short tempo_brought_back(const std::vector<TempoRuleMet>& before, short piece_tempo);
// Whether a symbol of this definition is an "a tempo" that brings back the tempo set before it:
// one without a play rule of its own (nor one it takes over).
bool brings_tempo_back(Definition* def);
// Whether the measure holds such an "a tempo".
bool holds_tempo_brought_back(CMeasure* measure);
// The tempo rules of the current score's symbols, on every staff, before position x of column m:
// those of columns 1 to m - 1, then those of column m that stand at or left of x.
std::vector<TempoRuleMet> tempo_rules_before(short m, int32_t x);
