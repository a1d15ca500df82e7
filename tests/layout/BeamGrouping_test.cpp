// Automatic beams made by the justification: groups by the beat-group pattern, over rests, in
// chords and tuplets, and by the manual flags, counted as the beam items of the measure.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "layout/Justification.h"
#include "score/MusicGlobals.h"
#include "score/ScoreBuilder.h"
#include "support/GrandStaffScore.h"

namespace {

struct GroupedBeams : ScoreBuilder {
    GroupedBeams() : ScoreBuilder(1, 1)
    {
        d->justi_hampes = 0;
        d->justi_dec_voix = 0;
    }
    short beams()
    {
        short n = 0;
        for (short i = 1; i <= measure(1, 1)->total(); i++)
            if (CBeams* b = measure(1, 1)->get_beams_item(i)) {
                EXPECT_EQ(b->mode, 1 * 256) << "laid out for voice 1";
                n++;
            }
        return n;
    }
};

// Group ids as letters, 0 as '-': {1, 1, 0, 2} -> "aa-b".
std::string groups(const std::vector<CNote*>& notes)
{
    std::string s;
    std::vector<short> seen;
    for (CNote* n : notes) {
        if (n->gid == 0) {
            s += '-';
            continue;
        }
        size_t k = 0;
        while (k < seen.size() && seen[k] != n->gid) k++;
        if (k == seen.size()) seen.push_back(n->gid);
        s += (char)('a' + k);
    }
    return s;
}

}  // namespace

TEST(BeamGrouping, GroupsFollowThePatternTheRestsChordsAndManualFlags)
{
    struct Case {
        const char* what;
        std::function<std::vector<CNote*>(GroupedBeams&)> build;
        const char* groups;
        short beams;
    } cases[] = {
        {"4/4: eighths by beat",
         [](GroupedBeams& s) {
             std::vector<CNote*> v;
             for (int i = 0; i < 8; i++) v.push_back(s.note(1, 1, 14, 4));
             return v;
         },
         "aabbccdd", 4},
        {"6/8: eighths by three",
         [](GroupedBeams& s) {
             s.time(1, 1, 6, 8);
             std::vector<CNote*> v;
             for (int i = 0; i < 6; i++) v.push_back(s.note(1, 1, 14, 4));
             return v;
         },
         "aaabbb", 2},
        {"4/4 with pattern 2, 2",
         [](GroupedBeams& s) {
             s.d->ligatures = 0x22;
             std::vector<CNote*> v;
             for (int i = 0; i < 8; i++) v.push_back(s.note(1, 1, 14, 4));
             return v;
         },
         "aaaabbbb", 2},
        {"a rest breaks the beam",
         [](GroupedBeams& s) {
             s.d->ligatures = 4;
             s.d->ligature_silence = 0;
             CNote* a = s.note(1, 1, 14, 4);
             s.rest(1, 1, 4);
             return std::vector<CNote*>{a, s.note(1, 1, 14, 4)};
         },
         "--", 0},
        {"a beam over a rest",
         [](GroupedBeams& s) {
             s.d->ligatures = 4;
             CNote* a = s.note(1, 1, 14, 4);
             s.rest(1, 1, 4);
             return std::vector<CNote*>{a, s.note(1, 1, 14, 4)};
         },
         "aa", 1},
        {"a quarter takes no beam",
         [](GroupedBeams& s) {
             return std::vector<CNote*>{s.note(1, 1, 14, 3), s.note(1, 1, 14, 4)};
         },
         "--", 0},
        {"a chord and a note",
         [](GroupedBeams& s) {
             std::vector<CNote*> v = s.chord(1, 1, {8, 14}, 4);
             v.push_back(s.note(1, 1, 14, 4));
             return v;
         },
         "aaa", 1},
        {"manual: a new group inside a beat group",
         [](GroupedBeams& s) {
             s.d->ligatures = 4;
             std::vector<CNote*> v;
             for (int i = 0; i < 4; i++) v.push_back(s.note(1, 1, 14, 4));
             v[2]->flags |= 0x80;
             return v;
         },
         "aabb", 2},
        {"manual: joined across beats",
         [](GroupedBeams& s) {
             std::vector<CNote*> v;
             for (int i = 0; i < 4; i++) v.push_back(s.note(1, 1, 14, 4));
             v[2]->flags |= 0x20;
             return v;
         },
         "aaaa", 1},
        {"a triplet across a beat",
         [](GroupedBeams& s) {
             std::vector<CNote*> v{s.note(1, 1, 14, 4)};
             for (CNote* n : s.triplet(1, 1, {8, 11, 14})) v.push_back(n);
             return v;
         },
         "aaaa", 1},
    };
    for (const Case& c : cases) {
        GroupedBeams score;
        std::vector<CNote*> notes = c.build(score);
        justifier_mesure(1, 1, 1, 0, 1.0f, 1.0f, nullptr, nullptr);
        EXPECT_EQ(groups(notes), c.groups) << c.what;
        EXPECT_EQ(score.beams(), c.beams) << c.what;
        justifier_mesure(1, 1, 1, 0, 1.0f, 1.0f, nullptr, nullptr);
        EXPECT_EQ(score.beams(), c.beams) << c.what << ", laid out again";
    }
}

TEST(BeamGrouping, GroupIdsComeFromTheDocumentAndBeamsLeaveWhenSwitchedOff)
{
    GroupedBeams score;
    score.d->next_pos_gid = 40;
    std::vector<CNote*> v;
    for (int i = 0; i < 4; i++) v.push_back(score.note(1, 1, 14, 4));
    justifier_mesure(1, 1, 1, 0, 1.0f, 1.0f, nullptr, nullptr);
    EXPECT_EQ(v[0]->gid, 40);
    EXPECT_EQ(v[2]->gid, 41);
    EXPECT_EQ(score.d->next_pos_gid, 42);
    score.d->justi_liga = 0;
    justifier_mesure(1, 1, 1, 0, 1.0f, 1.0f, nullptr, nullptr);
    EXPECT_EQ(v[2]->gid, 41);  // left as they were
    EXPECT_EQ(score.beams(), 2);
}

namespace {

// The measure's items in list order, the group ids as letters in order of first use: notes as
// "n<x>:<y><group>", beams as "b<group>" and their segments, so that two layouts compare
// whatever ids the document handed out.
std::string laid_out(CMeasure* m)
{
    std::string s;
    std::vector<short> seen;
    auto letter = [&](short gid) {
        if (gid == 0) return '-';
        size_t k = 0;
        while (k < seen.size() && seen[k] != gid) k++;
        if (k == seen.size()) seen.push_back(gid);
        return (char)('a' + k);
    };
    for (short i = 1; i <= m->total(); i++) {
        if (CNote* n = m->get_note_item(i)) {
            s += "n" + std::to_string(n->x) + ":" + std::to_string(n->y) + letter(n->gid) + " ";
        } else if (CBeams* b = m->get_beams_item(i)) {
            s += std::string("b") + letter(b->gid) + "(" + std::to_string(b->mode) + "," + std::to_string(b->voice);
            for (short k = 1; k <= b->x1.total(); k++)
                for (CArrayInt* list : {&b->x1, &b->y1, &b->x2, &b->y2, &b->h}) s += "," + std::to_string(list->get(k));
            s += ") ";
        } else {
            s += "o ";
        }
    }
    return s;
}

std::set<CDataObject*> beam_items(CMeasure* m)
{
    std::set<CDataObject*> beams;
    for (short i = 1; i <= m->total(); i++)
        if (CBeams* b = m->get_beams_item(i)) beams.insert(b);
    return beams;
}

}  // namespace

// A column justified again lays out the same beams as when its old beams are gone beforehand,
// in the same items: the beams its groups no longer carry serve the new groups instead of
// going and coming back; a new group's id is none the measure carries, not even once the ids
// have wrapped round.
TEST(BeamGrouping, AColumnJustifiedAgainLaysOutItsBeamsInTheSameItems)
{
    struct Case {
        const char* what;
        std::function<void(GroupedBeams&)> build;
        std::function<void(GroupedBeams&)> between;  // a change before the second justification
    } cases[] = {
        {"eighths by beat and a chord",
         [](GroupedBeams& s) {
             for (int i = 0; i < 4; i++) s.note(1, 1, (short)(8 + 3 * i), 4);
             s.chord(1, 1, {8, 14}, 4);
             s.note(1, 1, 11, 4);
             s.note(1, 1, 14, 3);
         },
         [](GroupedBeams&) {}},
        {"sixteenths with hooks and a dotted eighth",
         [](GroupedBeams& s) {
             s.note(1, 1, 14, 4)->point = 1;
             s.note(1, 1, 11, 5);
             for (int i = 0; i < 4; i++) s.note(1, 1, (short)(20 - 2 * i), 5);
             s.note(1, 1, 8, 2);
         },
         [](GroupedBeams&) {}},
        {"fewer groups the second time",
         [](GroupedBeams& s) {
             for (int i = 0; i < 8; i++) s.note(1, 1, (short)(8 + 2 * (i % 4)), 4);
         },
         [](GroupedBeams& s) { s.d->ligatures = 0x22; }},
        {"a note of another voice with a temporary group id",
         [](GroupedBeams& s) {
             for (int i = 0; i < 4; i++) s.note(1, 1, (short)(8 + 3 * i), 4);
             s.note(1, 1, 14, 2);
             s.note(1, 1, 26, 1, 2);
         },
         [](GroupedBeams& s) {
             CMeasure* m = s.measure(1, 1);
             for (short i = 1; i <= m->total(); i++)
                 if (CNote* n = m->get_note_item(i))
                     if (n->voice == 2) n->gid = -3;
         }},
        {"ids wrapped round to temporary ones, far from the old",
         [](GroupedBeams& s) {
             for (int i = 0; i < 8; i++) s.note(1, 1, (short)(8 + 3 * (i % 4)), 4);
         },
         [](GroupedBeams& s) { s.d->next_pos_gid = -30000; }},
        {"ids wrapped round next to the old ones, which the new groups skip",
         [](GroupedBeams& s) {
             for (int i = 0; i < 8; i++) s.note(1, 1, (short)(8 + 3 * (i % 4)), 4);
         },
         [](GroupedBeams& s) { s.d->next_pos_gid = -2; }},
    };
    for (const Case& c : cases) {
        GroupedBeams again, fresh;
        for (GroupedBeams* s : {&again, &fresh}) {
            doc = s->d;
            c.build(*s);
            justifier_mesure(1, 1, 1, 0, 1.0f, 1.0f, nullptr, nullptr);
            c.between(*s);
        }
        const std::set<CDataObject*> first = beam_items(again.measure(1, 1));
        CMeasure* m = fresh.measure(1, 1);
        for (short i = m->total(); i >= 1; i--)
            if (CBeams* b = m->get_beams_item(i)) {
                m->remove(i);
                delete b;
            }
        for (GroupedBeams* s : {&again, &fresh}) {
            doc = s->d;
            justifier_mesure(1, 1, 1, 0, 1.0f, 1.0f, nullptr, nullptr);
        }
        EXPECT_EQ(laid_out(again.measure(1, 1)), laid_out(m)) << c.what;
        const std::set<CDataObject*> second = beam_items(again.measure(1, 1));
        EXPECT_FALSE(second.empty()) << c.what;
        EXPECT_TRUE(std::includes(first.begin(), first.end(), second.begin(), second.end())) << c.what;
    }
}

namespace {

// The first fault of the groups of a measure of eighths by beat (four groups of two), as
// text, else "": every group has an id of its own, laid out (positive), carried by one beam.
std::string eighths_fault(CMeasure* m)
{
    std::vector<short> ids;
    for (short i = 1; i <= m->total(); i++)
        if (CNote* n = m->get_note_item(i)) ids.push_back(n->gid);
    std::vector<short> beams;
    for (short i = 1; i <= m->total(); i++)
        if (CBeams* b = m->get_beams_item(i)) beams.push_back(b->gid);
    std::string all;
    for (short id : ids) all += std::to_string(id) + " ";
    if (ids.size() != 8) return "ids " + all + "are not those of eight eighths";
    for (short id : ids)
        if (id <= 0) return "ids " + all + "are not all laid out";
    std::set<short> groups;
    for (size_t k = 0; k < 8; k += 2) {
        if (ids[k] != ids[k + 1]) return "ids " + all + "do not join the eighths by beat";
        groups.insert(ids[k]);
        if (std::count(beams.begin(), beams.end(), ids[k]) != 1)
            return "group " + std::to_string(ids[k]) + " has not one beam";
    }
    if (groups.size() != 4) return "ids " + all + "are shared by two groups";
    return "";
}

}  // namespace

// A long score laid out whole again and again (each opening, each change of the page setup or
// zoom) hands out more group ids than 16 bits hold: the ids start again from 1, never 0 (no
// group) nor a negative (temporary) id, and never one another group of the measure carries.
TEST(BeamGrouping, GroupIdsStayLaidOutAndOwnToTheirMeasureInALongScoreLaidOutManyTimes)
{
    const short columns = 4000;  // 8,000 groups a layout
    std::unique_ptr<ScoreBuilder> score = grand_staff_score(columns);
    for (int pass = 1; pass <= 9; pass++) {
        ColumnRun run;
        for (short c = 1; c <= columns; c++) justifier_mesure(c, 1, 1, 1, 1.0f, 1.0f, nullptr, nullptr, &run);
        for (short c = 1; c <= columns; c += 2) {
            const std::string fault = eighths_fault(score->measure(c, 1));
            ASSERT_EQ(fault, "") << "layout " << pass << ", column " << c;
        }
    }
}
