#pragma once
// Synthesizer definitions, the MIDI layer's part: sending the bytes that select a bank. The
// definitions themselves, their reader and cache are the score model's (score/Synthe.h).

#include "score/Document.h"
#include "score/Synthe.h"

// Turns bank `index` of the definition into its bank-select bytes for channel `canal` (1 to
// 16): written into `buffer` when given, else sent at once to output port `port`. Returns the
// number of bytes; 0 for a bank the definition does not hold.
short envoyer_message_banque(Synthe* syn, short index, short port, short canal, char* buffer);

// Selects the bank of instrument `ins`: the bank select a MIDI file gave it when it keeps one
// (`bank_select`), else bank `index` of the definition. Written into `buffer` (24 bytes) when
// given, else sent at once to output port `port`, on the instrument's channel. Returns the
// number of bytes.
short envoyer_banque_instrument(Synthe* syn, const Ins& ins, short index, short port, char* buffer);
