#pragma once
// A vector drawing owned by the test, deleted as the program deletes one.

#include <memory>

#include "framework/Vector.h"

struct DessinDeleter {
    void operator()(Vect_dessin* d) const { delete_vect_dessin(d); }
};
using Dessin = std::unique_ptr<Vect_dessin, DessinDeleter>;
