/*
 * Rescales a note's recorded length when its dots change and settles its head, ledger lines and
 * stem. Positions grow downwards, three units to a staff step. ajuster_hampe measures from the y
 * that adjust snaps, so the head is best settled first.
 */
#include "score/CNote.h"

#include <algorithm>

namespace {

constexpr int32_t kWholeBreve = 0xF00;  // the ticks of value code 0
constexpr short kShortestCode = 8;

// The written length of value code `rythm` with `dots` dots, 0 outside the codes.
int32_t dotted_length(short rythm, short dots)
{
    // Each dot adds half of the part before it: code 3 with one dot gives 480 + 240 = 720.
    if (rythm < 0 || rythm > kShortestCode || dots < 0) return 0;
    int32_t length = 0;
    for (short i = 0; i <= dots && i <= kShortestCode; i++) length += (kWholeBreve >> rythm) >> i;
    return length;
}

}  // namespace

short recorded_length_with_dots(short rec_length, short rythm, short from, short to)
{
    const int32_t before = dotted_length(rythm, from), after = dotted_length(rythm, to);
    if (rec_length == kNoRecordedValue || before <= 0 || after <= 0) return rec_length;
    // A length of 400 played on an undotted 480 becomes 400 * 720 / 480 = 600 with one dot.
    const int64_t scaled = (int64_t)rec_length * after / before;
    // The ceiling of 31999 keeps a scaled length from reading as kNoRecordedValue.
    return (short)std::clamp<int64_t>(scaled, 0, kNoRecordedValue - 1);
}

CDataObject* CNote::duplicate()
{
    CNote* copy = new CNote(*this);
    copy->color = 0;
    return copy;
}

// Staff step of a vertical position: floor(y / 3), also for negative y.
static short step_of(short y)
{
    // C++ division rounds towards zero, so negative y is rounded up before the sign returns: -1
    // gives step -1, not 0.
    return (short)(y >= 0 ? y / 3 : -((-y + 2) / 3));
}

void CNote::adjust()
{
    short step = step_of(y);
    // Snapping to the last unit of the step keeps the step unchanged, so a second call moves
    // nothing.
    y = (short)(3 * step + 2);
    // Odd and even steps get different types: step 10 gives type 3 and step 11 type 4, both with
    // one ledger line.
    if (step < -1) {
        bar_type = (step % 2 != 0) ? 1 : 2;
        bar_sup = (short)(-step / 2);
    } else if (step <= 9) {
        bar_type = 0;
        bar_sup = 0;
    } else if (step % 2 != 0) {
        bar_type = 4;
        bar_sup = (short)((step - 9) / 2);
    } else {
        bar_type = 3;
        bar_sup = (short)((step - 8) / 2);
    }
    if (point) {
        dpx = 0;
        dpy = (step % 2 == 0) ? -3 : 0;
    }
}

void CNote::ajuster_hampe()
{
    // Only a note outside a chord is capped. The reach to 14 comes afterwards and wins: y 50 with
    // height 21 ends with height 36.
    if (cid == 0) {
        short cap = rythm < 6 ? 21 : rythm == 6 ? 25 : rythm == 7 ? 29 : 34;
        if (height > cap) height = cap;
    }
    if (dir == 0) {
        if (y - height > 14) height = (short)(y - 14);
        if (tdh < 0) tdh = 6;
    } else {
        if (height + y < 14) height = (short)(14 - y);
        if (tdh > 0) tdh = -6;
    }
}
