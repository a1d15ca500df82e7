#pragma once
// A measure that holds its whole rest alone is an empty one to the note tools: the rest gives
// way to the first note entered into its line, so that the measure shows its notes without a
// whole rest over them and takes notes until it is full.

class CMeasure;
class CRest;

// The whole rest of measure m when the measure holds it alone and it stands in the line of
// `voice` (0 and 1 the first line, 2 to 8 that voice); null otherwise.
CRest* lone_whole_rest(CMeasure* m, short voice);
// Takes rest r out of measure m and deletes it.
void take_out_rest(CMeasure* m, CRest* r);
