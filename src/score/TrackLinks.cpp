#include "score/TrackLinks.h"

#include "score/CMeasure.h"
#include "score/Piste.h"

void TrackLinks::link(CMeasure* m, bool last)
{
    end_ += m->length;
    const short first = pos_;
    while (pos_ <= track_->tot && (last || track_->event[pos_].time < end_)) pos_++;
    m->tot_event = static_cast<short>(pos_ - first);
    m->first_event = m->tot_event ? first : 0;
}
