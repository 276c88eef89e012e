/*
 * Hands out the replacement chooser while one is set, otherwise a single Qt chooser created on
 * first use.
 */
#include "ui/CChooser.h"

#include "ui/CQtChooser.h"

namespace {

CChooser* g_replacement = nullptr;

} // namespace

CChooser& CChooser::Current() {
    static CQtChooser real;
    return g_replacement ? *g_replacement : real;
}

CChooser* CChooser::Replace(CChooser* chooser) {
    CChooser* previous = g_replacement;
    g_replacement = chooser;
    return previous;
}
