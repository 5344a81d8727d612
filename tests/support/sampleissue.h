#pragma once

#include "issue/extractissuer.h"
#include "issue/issueform.h"

#include <QDate>
#include <QString>

#include <optional>

namespace zolb::test {

// The issue screen's form of one extract, complete: contract 0012 of 2024, one vehicle, one driver.
inline issue::IssueForm completeForm()
{
    issue::IssueForm f;
    f.consecutivo = QStringLiteral("0001");
    f.contrato = QStringLiteral("0012");
    f.contractYear = QStringLiteral("2024");
    f.objeto = QStringLiteral("TRANSPORTE DE PERSONAL EN UN VIAJE ESPECIAL");
    f.tipoServicio = QStringLiteral("ESCOLAR");
    f.values.destino_ct = QStringLiteral("BOGOTA - TUNJA");
    f.values.fecha_inicial = QDate(2024, 3, 5);
    f.values.fecha_final = QDate(2024, 4, 4);
    f.values.nit_ct = QStringLiteral("800200300");
    f.values.contratante = QStringLiteral("COLEGIO SAN JOSE");
    f.values.placa = QStringLiteral("ABC123");
    f.values.modelo = QStringLiteral("2020");
    f.values.marca = QStringLiteral("CHEVROLET");
    f.values.num_int = QStringLiteral("12");
    f.values.num_top = QStringLiteral("TO-12");
    f.values.clase = QStringLiteral("BUSETA");
    f.conductores = { { QStringLiteral("80000001"), QStringLiteral("LUIS DIAZ"), QStringLiteral("L1"),
                        QStringLiteral("31/12/2030") } };
    return f;
}

// An operator who is never asked for a certificate and goes on past every question.
struct QuietSteps : issue::IssueSteps {
    std::optional<QString> certificatePassword(const QString &) override { return std::nullopt; }
    void codeMade() override {}
    bool confirm(const QString &) override { return true; }
};

} // namespace zolb::test
