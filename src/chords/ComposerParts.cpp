/*
 * Turns pairs of pitch and rhythm code into the notes and rests of a melody staff, and paints that
 * staff in a panel. Filling goes in two passes: the elements are first described as columns and
 * placed in a row, then objects are built for those that got a place. The places returned let the
 * caller find the cursor's position for the drawing. Drawing goes through globals shared with the
 * score, which are set for one measure and then put back.
 */
#include "chords/ComposerParts.h"

#include <algorithm>

#include "chords/MelodyStaff.h"
#include "framework/CUserPanel.h"
#include "score/CMeasure.h"
#include "score/MusicSettings.h"
#include "score/ScoreItems.h"

namespace composer_parts {

CNote* new_melody_note(short pitch, short code, short key, const std::array<short, 12>& classes)
{
    const MelodyNote m = melody_note(pitch, code, key, classes);
    CNote* n = new CNote;
    n->rythm = m.rythm;
    n->point = m.point;
    // A height of 0 means none is given, and the note keeps the one it was constructed with.
    if (m.height) n->height = m.height;
    n->y = m.y;
    n->alt = m.alt;
    n->pitch = pitch;
    n->dir = m.dir;
    n->voice = m.voice;
    return n;
}

std::vector<RowPlace> fill_melody_measure(CMeasure* m, CUserPanel* p, const std::vector<short>& pitches,
                                          const std::vector<short>& codes, short first, short most, short key,
                                          const std::array<short, 12>& classes)
{
    // Goes backwards because each removal shifts the items after it. An item is taken out of the
    // measure before it is deleted, so the measure never holds a freed pointer.
    for (short i = m->total(); i >= 1; i--) {
        CDataObject* o = m->get_item(i);
        if (object_as<CNote>(o) || object_as<CRest>(o)) {
            m->remove(i);
            delete o;
        }
    }
    const size_t from = (size_t)std::max<short>(first, 0);
    // Negative arguments count as 0 and the end stops at the last element. With 10 pitches,
    // `first` 4 and `most` 8, the end is min(10, 12) = 10 and six elements are tried.
    const size_t end = std::min(pitches.size(), from + (size_t)std::max<short>(most, 0));
    std::vector<RowColumn> row;
    for (size_t e = from; e < end; e++) {
        if (pitches[e] < 0) {
            row.push_back(melody_row_rest());
            continue;
        }
        const MelodyNote n = melody_note(pitches[e], codes[e], key, classes);
        row.push_back(melody_row_note(n.y, n.alt));
    }
    // A staff wider than its panel shows only what the panel holds, a little clear of its frame.
    constexpr short kFrameClearance = 3;
    // Without a panel the measure's width alone sets the limit. A panel 200 wide with the measure
    // at x = 5 leaves at most 192.
    const short room = p ? std::min<short>(m->width, (short)(p->get_width() - m->x - kFrameClearance)) : m->width;
    const std::vector<RowPlace> places = place_melody_row(row, room, most);
    // Runs over the places, not the row, since fewer elements may fit. Place j belongs to element
    // from + j.
    for (size_t j = 0; j < places.size(); j++) {
        const short pitch = pitches[from + j], code = codes[from + j];
        CDataObject* o = nullptr;
        if (pitch < 0) {
            CRest* r = new CRest;
            r->x = (short)(places[j].x + kMelodyRestShift);
            r->y = kMelodyRestY;
            // A code above 100 is a dotted value: 103 becomes rhythm 3 with a point.
            r->rythm = code > 100 ? (short)(code - 100) : code;
            if (code > 100) r->point = 1;
            o = r;
        } else {
            CNote* n = new_melody_note(pitch, code, key, classes);
            n->x = places[j].x;
            n->dax = places[j].dax;
            // The note is adjusted, then its stem, once its position is set.
            n->adjust();
            n->ajuster_hampe();
            o = n;
        }
        // Item 1 is the clef, which the clearing above keeps, so the first element goes in at 2.
        m->insert(o, (short)(j + 2));
    }
    return places;
}

// A melody staff's panel (the draft's or the theme's): white, framed in black, its title at the
// top left, a blue cursor at `cursor_x` (unless kNoCursor), then the measure in its voices'
// colours.
void draw_melody_panel(CUserPanel* p, CMeasure* m, const char* title, short cursor_x)
{
    p->set_color(kWhite);
    p->fill_rect(0, 0, p->get_width(), p->get_height(), 0);
    p->set_color(kBlack);
    p->draw_rect(0, 0, p->get_width(), p->get_height(), 0);
    p->set_font("Arial", 10, 0);
    p->go_to(4, 12);
    p->draw_string(title, 0);
    // The cursor is drawn before the measure, so the notes lie over it.
    if (cursor_x != kNoCursor) {
        p->set_color(kBlue);
        p->draw_line(cursor_x, 11, cursor_x, 33, 0);
        p->draw_line((short)(cursor_x - 3), 11, (short)(cursor_x + 4), 11, 0);
        p->draw_line((short)(cursor_x - 3), 33, (short)(cursor_x + 4), 33, 0);
    }
    draw_measure_in_panel(p, m);
}

void draw_measure_in_panel(CUserPanel* p, CMeasure* m)
{
    // These globals are shared with the score's drawing, so they are saved and put back. Otherwise
    // the next drawing would use this measure and colour setting.
    const int32_t saved_colour = couleur_notes;
    CMeasure* saved_measure = cur_mes_draw;
    couleur_notes = -1;
    cur_mes_draw = m;
    short ox, oy;
    // Drawing the measure may move the panel's origin, so it is read before and set again after.
    p->get_origin(&ox, &oy);
    m->draw_object(p, 1, nullptr, 0, 1.0f, 1.0f);
    p->set_origin(ox, oy);
    couleur_notes = saved_colour;
    cur_mes_draw = saved_measure;
}

}  // namespace composer_parts
