/*
 * Gives new lyrics their default places and copies lyrics verse by verse.
 */
#include "score/CLyrics.h"

CLyrics::CLyrics()
{
    uid = KIND;
    for (short v = 0; v < VERSES; v++) {
        // Verse lines stand 13 apart: 15, 28, 41 and so on to 106.
        y[v] = (short)(15 + 13 * v);
        d[v] = -1;
        l[v] = -1;
    }
}

CDataObject* CLyrics::duplicate()
{
    CLyrics* copy = new CLyrics;
    copy->lid = lid;
    copy->x = x;
    for (short v = 0; v < VERSES; v++) {
        copy->y[v] = y[v];
        copy->d[v] = d[v];
        copy->l[v] = l[v];
        copy->text[v].set(text[v].get());
    }
    return copy;
}
