/*
 * Finds a name to show for a staff, from the most specific source to a numbered fallback.
 */
#include "score/StaffNames.h"

#include "score/Document.h"
#include "score/Synthe.h"

#include <cstdio>

namespace {
constexpr short kPercussionChannel = 10;
}  // namespace

// The result points into `ins` or to `made`, so it lasts only as long as they do.
const char* staff_name(const Ins& ins, short staff, char* made)
{
    if (ins.nom[0]) return ins.nom;
    made[0] = 0;
    // A drum staff's program names no sound of its own (program 1 would call it a piano).
    if (ins.canal == kPercussionChannel || ins.percu) {
        std::snprintf(made, 32, "Batterie");
        return made;
    }
    if (Synthe* syn = get_synthe(ins.synthe))
        for (short k = 1; k <= syn->tot_instr; k++) {
            const Instrument& in = syn->instr[k];
            // A negative bank accepts any bank; the first match wins.
            if (in.num == ins.patch && (ins.bank < 0 || in.bank == ins.bank)) {
                std::snprintf(made, 32, "%s", in.nom);
                break;
            }
        }
    // Also reached when the matching sound has an empty name.
    if (!made[0])
        std::snprintf(made, 32,
                      "Port\xE9"
                      "e %d",
                      staff);
    return made;
}
