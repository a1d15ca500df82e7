/*
 * Checks how a track's events are shared out among measures that are linked one after another.
 * Each case fills a track, passes its measures in order to a single TrackLinks, then compares the
 * first event and the event count stored in each measure. The order of the calls matters, since
 * link is given a measure and no start time.
 */
#include "score/TrackLinks.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "score/CMeasure.h"
#include "score/Piste.h"

namespace {

// Measures of the given lengths linked in turn to a track of events at the given times: each
// takes the events that start inside it, the last every event left.
TEST(TrackLinks, EachMeasureTakesTheEventsThatStartInIt)
{
    // Events count from 1, so a first of 0 with a count of 0 stands for a measure without events.
    struct Link {
        short first, count;
    };
    struct Case {
        const char* what;
        std::vector<int32_t> lengths, times;
        std::vector<Link> links;
    };
    const std::vector<Case> cases = {
        {"no events", {1920, 1920}, {}, {{0, 0}, {0, 0}}},
        {"one a measure", {1920, 1920, 1920}, {0, 1920, 3840}, {{1, 1}, {2, 1}, {3, 1}}},
        {"two, none, the rest", {1920, 1920, 1920}, {0, 100, 4000, 9999}, {{1, 2}, {0, 0}, {3, 2}}},
        {"a bar line's event goes after it", {960, 960}, {959, 960}, {{1, 1}, {2, 1}}},
        {"measures of their own lengths", {480, 1440, 960}, {0, 479, 480, 1919, 1920}, {{1, 2}, {3, 2}, {5, 1}}},
        {"past the last measure", {1920}, {0, 5000, 8000}, {{1, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Piste* track = creer_piste(16);
        for (size_t i = 0; i < c.times.size(); i++) {
            track->event[i + 1] = MidiEvent{c.times[i], {0x90, 60, 90, 0xFF}};
            track->tot = (short)(i + 1);
        }
        TrackLinks links(track);
        std::vector<std::unique_ptr<CMeasure>> measures;
        for (size_t k = 0; k < c.lengths.size(); k++) {
            measures.push_back(std::make_unique<CMeasure>());
            measures.back()->length = c.lengths[k];
            // The flag marks the last measure, which takes whatever is left: with one measure of
            // 1920, the events at 5000 and 8000 still go to it.
            links.link(measures.back().get(), k + 1 == c.lengths.size());
        }
        for (size_t k = 0; k < measures.size(); k++) {
            EXPECT_EQ(measures[k]->first_event, c.links[k].first) << "measure " << k + 1;
            EXPECT_EQ(measures[k]->tot_event, c.links[k].count) << "measure " << k + 1;
        }
        detruire_piste(track);
    }
}

}  // namespace
