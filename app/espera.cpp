#include "app/espera.h"

namespace zolb {

namespace {
// Module-level and volatile, so that the counting cannot be removed as having no effect.
volatile qint32 g_pass = 0;
volatile qint16 g_inner = 0;
} // namespace

void espera(const qint32 &n)
{
    g_pass = 1;
    while (g_pass <= n) {
        g_inner = 0;
        while (g_inner < 6100)
            g_inner = qint16(g_inner + 1);
        g_pass = g_pass + 1;
    }
}

} // namespace zolb
