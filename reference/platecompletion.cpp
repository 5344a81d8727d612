/*
 * Replaces a shortened typed plate with a stored plate whose tail, from the fifth character on,
 * matches it.
 */
#include "reference/platecompletion.h"

namespace zolb::reference {

QString completePlate(const QStringList &plates, const QString &typed)
{
    if (typed.isEmpty())
        return typed;
    QString text = typed;
    for (const QString &plate : plates) {
        if (plate.mid(4).trimmed() == text.trimmed())
            text = plate;
    }
    return text;
}

} // namespace zolb::reference
