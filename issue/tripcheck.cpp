/*
 * Compares the vehicle's papers and each driver's licence date with the contract's first and last
 * day. Every paper that expires on or before the last day is collected as a lapse. checkTrip fills
 * a TripCheck; message and actNote only read it, formatting the operator's text and the note for
 * the record of acts.
 */
#include "issue/tripcheck.h"

#include "store/values.h"

namespace zolb::issue {

namespace {

QString whenText(const TripLapse &lapse)
{
    const QString date = store::toDmy(lapse.date);
    // DuringTrip leaves the switch and falls to the final return, so every value yields a text.
    switch (lapse.when) {
    case TripLapse::When::BeforeTrip:
        return QStringLiteral("venció el %1").arg(date);
    case TripLapse::When::OnFirstDay:
        return QStringLiteral("vence el %1, el día en que empieza el viaje").arg(date);
    case TripLapse::When::DuringTrip:
        break;
    }
    return QStringLiteral("vence el %1, durante el viaje").arg(date);
}

QString holderText(const TripLapse &lapse)
{
    if (lapse.holder == reference::Holder::Vehicle)
        return QStringLiteral("VEHICULO %1").arg(lapse.key);
    // The trim drops the trailing blank left when the driver's name is empty.
    return QStringLiteral("CONDUCTOR %1 %2").arg(lapse.key, lapse.name).trimmed();
}

} // namespace

TripCheck checkTrip(const TripPapers &papers, const QDate &firstDay, const QDate &lastDay, base::LapseOnIssue setting)
{
    TripCheck check;
    // An invalid first day gives a check with no lapses and blocks false.
    if (!firstDay.isValid())
        return check;
    // A last day that is invalid, or not after the first day, shrinks the trip to the first day
    // alone. For example, first 10/03 and last 05/03 is checked as 10/03 only.
    const QDate last = lastDay.isValid() && lastDay > firstDay ? lastDay : firstDay;
    const auto look = [&](reference::Holder holder, const QString &key, const QString &name, reference::Paper paper,
                          const QString &text) {
        const QDate date = store::parseDmy(text);
        // An expiry after the last day covers the whole trip, so the paper is skipped.
        if (!date.isValid() || date > last)
            return;
        // With first day 10 and last day 12: an expiry on the 9th is BeforeTrip, the 10th is
        // OnFirstDay, the 11th or 12th is DuringTrip, and the 13th was skipped above.
        const TripLapse::When when = date < firstDay ? TripLapse::When::BeforeTrip
            : date == firstDay                       ? TripLapse::When::OnFirstDay
                                                     : TripLapse::When::DuringTrip;
        check.lapses.append({ holder, key, name, paper, date, when });
    };
    for (const reference::PaperDate &p : papers.vehicle)
        look(reference::Holder::Vehicle, papers.placa, QString(), p.paper, p.text);
    for (const TripDriver &d : papers.drivers)
        look(reference::Holder::Driver, d.cedula, d.nombre, reference::Paper::DrivingLicence, d.fecha_v);
    // Any lapse with the Block setting refuses the issue; with any other setting the lapses only
    // warn.
    check.blocks = !check.lapses.isEmpty() && setting == base::LapseOnIssue::Block;
    return check;
}

QString TripCheck::message() const
{
    if (lapses.isEmpty())
        return {};
    QString text = QStringLiteral("DOCUMENTOS QUE NO CUBREN EL VIAJE:\n");
    for (const TripLapse &lapse : lapses)
        text += QStringLiteral("%1: %2 %3\n").arg(holderText(lapse), reference::paperName(lapse.paper), whenText(lapse));
    if (blocks)
        text += QStringLiteral("\nNo se guardó el extracto. Actualice esos documentos y vuelva a intentarlo "
                               "(zolb.ini, [vencimientos] al_expedir=bloquear).");
    else
        text += QStringLiteral("\nDesea expedir el extracto de todos modos S/N");
    return text;
}

QString TripCheck::actNote() const
{
    QStringList parts;
    for (const TripLapse &lapse : lapses)
        parts << QStringLiteral("%1 %2 %3").arg(holderText(lapse), reference::paperName(lapse.paper), store::toDmy(lapse.date));
    // Every lapse is listed with its date in day/month/year form, separated by "; ".
    return QStringLiteral("expedido con documentos que no cubren el viaje, confirmado por el operador: ")
        + parts.join(QStringLiteral("; "));
}

} // namespace zolb::issue
