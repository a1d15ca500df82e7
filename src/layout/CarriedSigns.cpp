#include "layout/CarriedSigns.h"

#include "layout/UtilitairesPartition.h"
#include "score/CKeySig.h"
#include "score/CMeasure.h"
#include "score/CTextBloc.h"
#include "score/ScoreItems.h"
#include "score/Signatures.h"

namespace {

constexpr short kOpeningClef = 1;  // a clef of this type opens its measure
constexpr short kCourtesyKey = 0x0001;  // a key signature's flag: a courtesy key at a line's end
constexpr short kCourtesyTime = 0x0002;  // a time signature's flag: a courtesy time at a line's end

bool opens_with_clef(CMeasure* m)
{
    for (short i = 1; i <= m->total(); i++)
        if (CClef* c = m->get_clef_item(i); c && c->type == kOpeningClef) return true;
    return false;
}

// A key of the measure's own: its notes read it wherever it stands.
bool has_own_key(CMeasure* m)
{
    for (short i = 1; i <= m->total(); i++)
        if (CKeySig* k = m->get_keysig_item(i); k && !(k->flags & kCourtesyKey)) return true;
    return false;
}

// A time of the measure's own: its length follows it wherever it stands.
bool has_own_time(CMeasure* m)
{
    for (short i = 1; i <= m->total(); i++)
        if (CTimeSig* t = m->get_timesig_item(i); t && !(t->flags & kCourtesyTime)) return true;
    return false;
}

// Whether item o is one of the signatures that open the piece in its first measure.
bool opens_piece(CDataObject* o)
{
    if (CClef* c = object_as<CClef>(o)) return c->type == kOpeningClef;
    if (CKeySig* k = object_as<CKeySig>(o)) return !(k->flags & kCourtesyKey);
    if (CTimeSig* t = object_as<CTimeSig>(o)) return !(t->flags & kCourtesyTime);
    return false;
}

}  // namespace

SignsInForce signs_at(short ma, short pa)
{
    SignsInForce s;
    s.clef = get_clef_start(ma, pa);
    s.key = get_armure_start(ma, pa);
    s.time = get_mesure_start(ma, pa);
    return s;
}

SignsInForce signs_after(SignsInForce s, CMeasure* m)
{
    en_vigueur_apres(m, &s.clef, &s.key, &s.time);
    return s;
}

SignsToCarry signs_to_carry(const SignsInForce& was, const SignsInForce& now, CMeasure* next)
{
    SignsToCarry carry;
    if (!next) return carry;
    carry.clef = was.clef != now.clef && !opens_with_clef(next);
    carry.key = was.key && was.key != now.key && changement_de_tonalite(now.key, was.key) != KeyChange::None &&
        !has_own_key(next);
    carry.time = was.time && was.time != now.time && !temps_egaux(was.time, now.time) && !has_own_time(next);
    return carry;
}

void carry_signs(const SignsInForce& was, const SignsToCarry& what, CMeasure* next)
{
    // Put in front of the measure's items: the clef, then the key, then the time.
    if (what.time && was.time) next->insert(was.time->duplicate(), 1);
    if (what.key && was.key) next->insert(was.key->duplicate(), 1);
    if (what.clef) {
        CClef* c = new CClef;
        c->id = was.clef;
        c->type = kOpeningClef;
        next->insert(c, 1);
    }
}

short style_handed_on(const std::vector<bool>& erased_hold_style, bool next_holds_style)
{
    if (next_holds_style) return -1;
    for (size_t i = erased_hold_style.size(); i-- > 0;)
        if (erased_hold_style[i]) return (short)i;
    return -1;
}

bool holds_style_choice(CMeasure* m)
{
    for (short i = 1; m && i <= m->total(); i++)
        if (const CTextBloc* t = m->get_textbloc_item(i); t && style_annotation(*t)) return true;
    return false;
}

void carry_style(const std::vector<CMeasure*>& erased, CMeasure* next, short column)
{
    if (!next) return;
    std::vector<bool> hold;
    for (CMeasure* m : erased) hold.push_back(holds_style_choice(m));
    const short from = style_handed_on(hold, holds_style_choice(next));
    if (from < 0) return;
    CMeasure* m = erased[(size_t)from];
    for (short i = 1; i <= m->total(); i++)
        if (const CTextBloc* t = m->get_textbloc_item(i); t && style_annotation(*t)) {
            CTextBloc* copy = (CTextBloc*)m->get_item(i)->duplicate();
            copy->meas = column;
            next->add(copy);
        }
}

void move_opening_signs(CMeasure* from, CMeasure* to)
{
    if (!from || !to || from == to) return;
    short kept = 0;
    for (short i = 1; i <= from->total(); i++) {
        CDataObject* o = from->get_item(i);
        if (!opens_piece(o)) continue;
        from->remove(i--);
        to->insert(o, ++kept);
    }
}

void hand_over_final_bar(CMeasure* old_last, CMeasure* new_last)
{
    if (!old_last || !new_last || old_last == new_last || old_last->end_bar != kFinalBarLine) return;
    old_last->end_bar = kPlainBarLine;
    new_last->end_bar = kFinalBarLine;
}
