#pragma once

#include "interfaces/host/image.h"

#include <vector>

namespace hx::align {

/// Which intermediate images a correlation keeps, and how it makes them.
struct KeptImages {
    LONG kinds = 0;
    LONG creationFlags = 0;
    bool stopAfterCreation = false;
    std::vector<api::Image> images;
};

} // namespace hx::align
