#include "effects/PlasmaBlend.h"

// Processors and compilers without vector code of ours: the plain blend and
// frame fill are the only path.

bool PlasmaBlend::Supports(Path path) {
    return path == Path::Portable;
}

PlasmaBlend::Path PlasmaBlend::Fastest() {
    return Path::Portable;
}

bool PlasmaBlend::Run(Path, const Job&) {
    return false;
}

bool PlasmaBlend::Run(Path, const Fill&) {
    return false;
}
