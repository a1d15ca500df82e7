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

std::optional<short> tempo_coming_back(std::vector<ColumnBegun>& met, short column, int32_t tick, short tempo,
                                       short score_tempo)
{
    if (column < 1) return std::nullopt;
    if (met.size() <= (size_t)column) met.resize((size_t)column + 1);
    ColumnBegun& begun = met[(size_t)column];
    if (begun.tick < 0) {
        begun = {tick, tempo, score_tempo};
        return std::nullopt;
    }
    if (begun.tick == tick) return std::nullopt;
    const short wanted = begun.tempo == begun.score_tempo ? score_tempo : begun.tempo;
    if (wanted == tempo) return std::nullopt;
    return wanted;
}
