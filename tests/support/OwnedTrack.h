#pragma once
// A track owned by the test, destroyed as the program destroys one.

#include <memory>

#include "score/Piste.h"

struct PisteDeleter {
    void operator()(Piste* p) const { detruire_piste(p); }
};
using TrackPtr = std::unique_ptr<Piste, PisteDeleter>;
