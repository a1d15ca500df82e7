#pragma once
// The id of the measure at a column of a staff of a document's first system.

#include "score/Document.h"

inline short id_at(Document* d, short column, short staff)
{
    return d->por[d->sys[1]->por[staff]]->mes[column];
}
