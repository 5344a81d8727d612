#include "issue/extractparts.h"

namespace zolb::issue {

namespace {

constexpr int kContractNumberAt = 13;
constexpr int kContractNumberLength = 4;
constexpr int kServiceTypeAt = 44; // "TRANSPORTE DE PERSONAL EN UN VIAJE ESPECIAL" and one blank

} // namespace

QString contractNumberOf(const QString &nzolb)
{
    return nzolb.mid(kContractNumberAt, kContractNumberLength);
}

QString serviceTypeOf(const QString &objeto_ct)
{
    return objeto_ct.mid(kServiceTypeAt);
}

} // namespace zolb::issue
