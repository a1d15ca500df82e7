#pragma once
// The name a staff goes by where staves are listed (a dialog's staff list, a MIDI file's track).

struct Ins;

// Its instrument's name, or when it has none (the staves of an imported file, a library melody)
// "Batterie" for a drum staff (channel 10), the name of the sound it plays in its synthesizer's
// definition, else "Portée n" (n the staff). A name made is written to `made` (32 bytes) and
// returned.
const char* staff_name(const Ins& ins, short staff, char* made);
