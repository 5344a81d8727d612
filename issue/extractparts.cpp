#include "issue/extractparts.h"

namespace zolb::issue {

namespace {

constexpr int kServiceTypeAt = 44; // "TRANSPORTE DE PERSONAL EN UN VIAJE ESPECIAL" and one blank

} // namespace

QString serviceTypeOf(const QString &objeto_ct)
{
    return objeto_ct.mid(kServiceTypeAt);
}

} // namespace zolb::issue
