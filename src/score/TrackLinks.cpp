#include "score/TrackLinks.h"

#include <algorithm>

#include "score/CMeasure.h"
#include "score/Piste.h"

void TrackLinks::link(CMeasure* m, bool last)
{
    end_ += m->length;
    const short first = pos_;
    // The walk over the events runs on locals, not on the members read and written again for each.
    const short count = track_->tot;
    short pos = pos_;
    if (last) {
        pos = std::max<short>(pos, static_cast<short>(count + 1));
    } else if (pos <= count) {
        const MidiEvent* const events = track_->event;
        const MidiEvent* e = events + pos;
        const MidiEvent* const stop = events + count + 1;
        while (e < stop && e->time < end_) ++e;
        pos = static_cast<short>(e - events);
    }
    pos_ = pos;
    m->tot_event = static_cast<short>(pos_ - first);
    m->first_event = m->tot_event ? first : 0;
}
