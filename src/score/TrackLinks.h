#pragma once
// The links of a track's events to its staff's measures (each measure's first event and event
// count), made measure after measure from the staff's start: what `maj_rel_piste_mesures` does
// for a whole staff, for a pass that reads each measure for its own needs at the same time.

#include <cstdint>

class CMeasure;
struct Piste;

class TrackLinks {
public:
    explicit TrackLinks(const Piste* track) : track_(track) {}
    // Links the next measure of the staff to the events that fall in it; the last measure of
    // the staff takes every event left.
    void link(CMeasure* measure, bool last);

private:
    const Piste* track_;
    int64_t end_ = 0;  // a damaged file may give measures any length
    short pos_ = 1;  // the first event not yet linked
};
