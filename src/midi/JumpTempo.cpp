#include "midi/JumpTempo.h"

std::optional<TrackTempo> tempo_at_jump(const std::vector<TrackTempo>& events, int32_t at, short tempo)
{
    if (events.empty()) return std::nullopt;
    const TrackTempo* latest = nullptr;
    for (const TrackTempo& e : events)
        if (e.tick < at && (!latest || e.tick > latest->tick || (e.tick == latest->tick && e.staff >= latest->staff)))
            latest = &e;
    if (latest) return *latest;
    const TrackTempo* first = &events.front();
    for (const TrackTempo& e : events)
        if (e.tick < first->tick || (e.tick == first->tick && e.staff < first->staff)) first = &e;
    TrackTempo score;
    score.tick = at;
    score.staff = first->staff;
    score.bytes = {1, (unsigned char)((tempo >> 8) & 0xFF), (unsigned char)(tempo & 0xFF), 0};
    return score;
}
