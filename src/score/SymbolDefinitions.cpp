/*
 * Reads, writes, copies and frees symbol definitions, and answers numbered questions about them. A
 * definition owns its graphic and its chain of play rules, so copying and freeing a definition go
 * through the matching helpers for both, with the graphic's kind chosen by the definition's type.
 * Parameters 1 to 13 come from the definition itself, while 14 to 35 come from a play rule, either
 * its own or that of the definition it links to. The text reader and writer mirror each other
 * field by field, so a change to one record layout must be made in both.
 */
#include "score/SymbolDefinitions.h"

#include <cstdlib>
#include <cstring>

#include "framework/Bitmap.h"
#include "framework/Courbe.h"
#include "framework/TextConversion.h"
#include "framework/Vector.h"
#include "score/ToolsManager.h"

namespace {

// Entry i of the rule's table when the table has at least `need` entries, else 0.
short entry(const Jeu* r, short i, bool enough)
{
    // Every table access passes here, so a missing rule, a null table or an index outside 1..tot
    // gives 0 instead of reading past the array.
    if (!r || !r->tab || !enough || i < 1 || i > r->tot) return 0;
    return r->tab[i];
}

short rule_param(const Jeu* r, short n)
{
    // Without a rule, parameters 15, 16 and 20 give 1, the same value a rule with no option bits
    // set would give.
    if (!r) {
        switch (n) {
        case 15:
        case 16:
        case 20: return 1;
        default: return 0;
        }
    }
    const short tot = r->tot, half = (short)(r->tot / 2);
    switch (n) {
    case 14: return r->type;
    // Bit 0x0004 is tested first, so it wins when 0x0002 is set as well.
    case 15: return (r->options & 0x0004) ? 3 : (r->options & 0x0002) ? 2 : 1;
    case 16: return (r->options & 0x0008) ? 2 : 1;
    case 17: return r->tot_mes;
    case 18: return r->tot_temps;
    case 19: return r->tot_fract;
    case 20: return (r->options & 0x0001) ? 2 : 1;
    case 21: return r->param1;
    case 22: return r->param2;
    case 23: return (r->options & 0x0020) ? 1 : 0;
    case 24: return (r->options & 0x0010) ? 1 : 0;
    case 25: return entry(r, 2, tot >= 2);
    case 26: return entry(r, 4, tot >= 4);
    case 27: return entry(r, 6, half >= 3);
    // The length conditions keep parameters 25 to 30 from giving the same entry twice. With 8
    // entries they read 2, 4, 6, none, none, 8; with 10 entries 2, 4, 6, none, 8, 10; with 12
    // entries 2, 4, 6, 8, 10, 12. An entry left out answers 0.
    case 28: return entry(r, (short)((half - 2) * 2), half >= 6);
    case 29: return entry(r, (short)((half - 1) * 2), half >= 5);
    case 30: return entry(r, tot, tot >= 8);
    case 31: return entry(r, 5, tot >= 8);
    case 32: return entry(r, 9, tot >= 12);
    case 33: return entry(r, 13, tot >= 16);
    case 34: return entry(r, 1, tot >= 1);
    // The high byte of entry 2, masked after the shift so that a negative entry still gives 0 to
    // 255: 0x1234 gives 18 and -256 gives 255.
    case 35: return (short)((entry(r, 2, tot >= 2) >> 8) & 0xFF);
    default: return 0;
    }
}

// Point k (1..3) of a curve graphic, x or y; 0 when the definition holds no such point.
short curve_point(const Definition* def, short k, bool y)
{
    // gr is untyped, so the type must be checked before the cast to a curve.
    if (def->type != 3 || !def->gr) return 0;
    const Courbe* c = static_cast<const Courbe*>(def->gr);
    if (c->tot < k) return 0;
    return y ? c->p[k].y : c->p[k].x;
}

}  // namespace

Jeu* own_rule(const Definition* def)
{
    return def && (def->options & 0x2000) && def->jeu ? def->jeu : nullptr;
}

short get_global_param(Definition* def, short n)
{
    if (!def) return 0;
    switch (n) {
    case 1: return def->dx;
    case 2: return def->dy;
    case 3: return def->dw;
    case 4: return def->dh;
    case 5: return def->dec_x;
    case 6: return def->dec_y;
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    // Odd parameters are x and even ones y, two for each point: n = 10 gives (10 - 7) / 2 + 1 = 2
    // and a remainder of 1, so the y of point 2.
    case 12: return curve_point(def, (short)((n - 7) / 2 + 1), (n - 7) % 2 == 1);
    case 13: return (def->options & 0x4000) ? 1 : 0;
    default: break;
    }
    if (n < 14 || n > 35) return 0;
    Jeu* rule = own_rule(def);
    // Own rules come first. The link is followed a single step: the linked definition must have
    // rules of its own, and its own sym_id is not looked at.
    if (!rule && def->sym_id != 0 && pal) rule = own_rule(pal->get_definition(def->sym_id));
    return rule_param(rule, n);
}

Jeu* dupliquer_jeu(Jeu* jeu)
{
    Jeu* first = nullptr;
    // link points at the place where the next copy must be hung, first the head and then each
    // copy's jeu, so the order is kept without a special case for the first rule.
    Jeu** link = &first;
    for (; jeu; jeu = jeu->jeu) {
        Jeu* copy = new Jeu(*jeu);
        // The member copy above still shares the source's pointers. Both are cleared before
        // anything else, otherwise two chains would free the same table.
        copy->jeu = nullptr;
        copy->tab = nullptr;
        if (jeu->tab && jeu->tot > 0) {
            // One element more than tot, because entries are numbered from 1 and entry 0 is only a
            // placeholder.
            copy->tab = new short[jeu->tot + 1];
            std::memcpy(copy->tab, jeu->tab, sizeof(short) * (jeu->tot + 1));
        }
        *link = copy;
        link = &copy->jeu;
    }
    return first;
}

void delete_jeu(Jeu* jeu)
{
    while (jeu) {
        // The next pointer has to be taken before the rule that holds it is deleted.
        Jeu* next = jeu->jeu;
        delete[] jeu->tab;
        delete jeu;
        jeu = next;
    }
}

void* dupliquer_graphique(short type, void* gr)
{
    // The kind must be the one the graphic was created with, since the cast rests on it alone. An
    // unknown type gives null, and the copy then has no graphic.
    if (!gr) return nullptr;
    switch (type) {
    case 1: return dupliquer_bitmap(static_cast<char*>(gr));
    case 2: return dupliquer_vect_dessin(static_cast<Vect_dessin*>(gr));
    case 3: return dupliquer_courbe(static_cast<Courbe*>(gr));
    default: return nullptr;
    }
}

void delete_graphique(short type, void* gr)
{
    // As with copying, type must still be the graphic's real kind: changing a definition's type
    // while gr is set would send the block to the wrong release function.
    if (!gr) return;
    switch (type) {
    case 1: delete_bitmap(static_cast<char*>(gr)); break;
    case 2: delete_vect_dessin(static_cast<Vect_dessin*>(gr)); break;
    case 3: delete_courbe(static_cast<Courbe*>(gr)); break;
    default: break;
    }
}

void delete_definition(Definition* def)
{
    if (!def) return;
    delete_graphique(def->type, def->gr);
    delete_jeu(def->jeu);
    delete def;
}

Definition* dupliquer_definition(const Definition* def, short id)
{
    // The source must not be null. This copy shares gr and jeu with it until both are replaced
    // below; sym_id is kept, so the copy links to the same definition as its source.
    Definition* copy = new Definition(*def);
    copy->id = id;
    copy->gr = dupliquer_graphique(def->type, def->gr);
    copy->jeu = dupliquer_jeu(def->jeu);
    return copy;
}

short read_field_name(FILE* f, char* name, int size, bool nul_fails)
{
    int kept = 0;
    for (;;) {
        int c = std::fgetc(f);
        if (c == EOF) {
            name[kept] = 0;
            return 0;
        }
        if (c == ',') break;
        // When nul_fails is false, a NUL byte is stored like any other character, and the name
        // then appears to end there.
        if (c == 0 && nul_fails) {
            name[kept] = 0;
            return 0;
        }
        // Characters past the room are read but dropped, so the file still stands just after the
        // comma. With size 21, a name of 25 characters keeps its first 20.
        if (kept < size - 1) name[kept++] = (char)c;
    }
    name[kept] = 0;
    return 1;
}

namespace {

// One rule record with its table; null when it does not read. *more: its follow-on flag.
Jeu* read_one_rule(FILE* f, short* more)
{
    Jeu j;
    *more = 0;
    // The nine conversions include the follow-on flag, so a record without it counts as
    // unreadable.
    if (std::fscanf(f, " jeu(%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd)", &j.type, &j.options, &j.tot_mes, &j.tot_temps,
                    &j.tot_fract, &j.param1, &j.param2, &j.tot, more) != 9)
        return nullptr;
    std::fscanf(f, " ");
    if (j.tot < 0) return nullptr;
    Jeu* rule = new Jeu(j);
    if (j.tot > 0) {
        rule->tab = new short[j.tot + 1]();
        // This format converts no value, so it returns 0 even when the word does not match; only
        // the end of the file or a read error is caught here, and the numbers below must do the
        // rest.
        if (std::fscanf(f, " tableau(") != 0 || std::ferror(f)) {
            delete_jeu(rule);
            return nullptr;
        }
        for (short k = 1; k <= j.tot; k++) {
            // Values are separated by commas and the last is followed by the parenthesis, hence
            // the two formats. A short table frees the whole rule.
            if (std::fscanf(f, k < j.tot ? "%hd," : "%hd)", &rule->tab[k]) != 1) {
                delete_jeu(rule);
                return nullptr;
            }
        }
        std::fscanf(f, " ");
    }
    return rule;
}

constexpr short MAX_RULES = 5;

}  // namespace

Jeu* read_texte_jeu(FILE* f)
{
    Jeu* first = nullptr;
    Jeu** link = &first;
    short count = 0, more = 1;
    while (more) {
        Jeu* rule = read_one_rule(f, &more);
        // A record that fails ends the chain, but the rules linked before it are kept.
        if (!rule) break;
        // The follow-on flag of a dropped rule still drives the loop: with seven rules, five are
        // linked, and the last two are read and freed.
        if (count < MAX_RULES) {
            *link = rule;
            link = &rule->jeu;
            count++;
        } else {
            delete_jeu(rule);  // beyond the fifth: read so that the list goes on, and dropped
        }
    }
    return first;
}

short write_texte_jeu(FILE* f, Jeu* jeu)
{
    for (; jeu; jeu = jeu->jeu) {
        // The count is written as 0 when there is no table, since the reader expects a table
        // record after any positive count. The last number is worked out from the chain itself.
        std::fprintf(f, "jeu(%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd)\r", jeu->type, jeu->options, jeu->tot_mes,
                     jeu->tot_temps, jeu->tot_fract, jeu->param1, jeu->param2, jeu->tab ? jeu->tot : (short)0,
                     (short)(jeu->jeu ? 1 : 0));
        if (jeu->tab && jeu->tot > 0) {
            std::fputs("tableau(", f);
            for (short k = 1; k <= jeu->tot; k++) std::fprintf(f, k < jeu->tot ? "%hd," : "%hd)\r", jeu->tab[k]);
        }
    }
    return 1;
}

Definition* read_texte_definition(FILE* f, short mac)
{
    std::fscanf(f, " ");
    if (std::fgetc(f) != 'd') return nullptr;
    Definition* def = new Definition;
    // The name is read by hand because it may contain spaces, at which a %s conversion would stop.
    if (std::fscanf(f, "efinition(%hd,", &def->id) != 1 || !read_field_name(f, def->nom, DEFINITION_NAME_SIZE, false)) {
        delete def;
        return nullptr;
    }
    // The order of these addresses is the order of the fields in the file and must match the
    // writer's.
    short* fields[] = {&def->type,  &def->dx,      &def->dy,      &def->dw,      &def->dh,      &def->dec_x,
                       &def->dec_y, &def->options, &def->pos_hor, &def->pos_ver, &def->pos_acc, &def->sym_id};
    for (size_t k = 0; k < sizeof fields / sizeof fields[0]; k++) {
        // The last field is read without its following character, which decides below whether
        // flags is present.
        if (std::fscanf(f, k + 1 < sizeof fields / sizeof fields[0] ? "%hd," : "%hd", fields[k]) != 1) {
            delete def;
            return nullptr;
        }
    }
    int c = std::fgetc(f);
    // A record may close right after sym_id; flags then keeps its default of 0.
    if (c == ',') {
        if (std::fscanf(f, "%hd)", &def->flags) != 1) {
            delete def;
            return nullptr;
        }
    } else if (c != ')') {
        delete def;
        return nullptr;
    }
    std::fscanf(f, " ");
    if (mac) convert_string_mac_win(def->nom);
    switch (def->type) {
    case 1:
        def->gr = read_texte_bitmap(f);
        if (def->gr && mac) convertir_lignes_bitmap(static_cast<char*>(def->gr));
        break;
    case 2: {
        Vect_dessin* d = read_texte_vect_dessin(f);
        // Drawing elements are numbered from 1, and only the text ones hold characters to convert.
        if (d && mac)
            for (short i = 1; i <= d->tot; i++)
                if (d->v[i] && vect_kind(d->v[i]) == VECT_TEXTE)
                    convert_string_mac_win(static_cast<Vect_texte*>(d->v[i])->s);
        def->gr = d;
        break;
    }
    case 3: def->gr = read_texte_courbe(f); break;
    default: def->gr = nullptr; break;
    }
    // The option bit alone announces rules in the file, so it must have been read before this
    // point.
    def->jeu = (def->options & 0x2000) ? read_texte_jeu(f) : nullptr;
    return def;
}

short write_texte_definition(FILE* f, Definition* def)
{
    // The reader expects a graphic record after types 1 to 3, so an absent one is created. It
    // stays in the definition, which owns it from then on.
    if (!def->gr) {
        if (def->type == 1)
            def->gr = create_bitmap(20, 20);
        else if (def->type == 2)
            def->gr = create_vect_dessin(0, "", 0, 0, 40, 40, 0, 0);
        else if (def->type == 3)
            def->gr = create_courbe(3);
    }
    std::fprintf(f, "definition(%hd,%s,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd)\r", def->id, def->nom,
                 def->type, def->dx, def->dy, def->dw, def->dh, def->dec_x, def->dec_y, def->options, def->pos_hor,
                 def->pos_ver, def->pos_acc, def->sym_id, def->flags);
    if (def->gr) {
        if (def->type == 1)
            write_texte_bitmap(static_cast<char*>(def->gr), f);
        else if (def->type == 2)
            write_texte_vect_dessin(f, static_cast<Vect_dessin*>(def->gr));
        else if (def->type == 3)
            write_texte_courbe(f, static_cast<Courbe*>(def->gr));
    }
    if (def->jeu) write_texte_jeu(f, def->jeu);
    return 1;
}
