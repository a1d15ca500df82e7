#pragma once
// Puts a three-byte MIDI event (b0 b1 b2) at `time` in a track of a document.

#include <cstdint>

#include "score/Document.h"
#include "score/Piste.h"

inline void put(Document* d, short track, int32_t time, unsigned char b0, unsigned char b1, unsigned char b2)
{
    char bytes[4] = {(char)b0, (char)b1, (char)b2, (char)0xFF};
    d->piste[track] = inserer_dans_piste(time, 3, bytes, d->piste[track]);
}
