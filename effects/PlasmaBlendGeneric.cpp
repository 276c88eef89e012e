#include "effects/PlasmaBlend.h"

// Processors and compilers without a vector blend of ours: the plain blend is
// the only path.

bool PlasmaBlend::Supports(Path path) {
    return path == Path::Portable;
}

PlasmaBlend::Path PlasmaBlend::Fastest() {
    return Path::Portable;
}

bool PlasmaBlend::Run(Path, const Job&) {
    return false;
}
