#pragma once

#include "reference/referencescreen.h"

namespace zolb {

// "BASES DE DATOS CONTRATANTES": the contracting parties, searched by name through the lookup
// dialog; a new one is offered the next contract number, stored in its four-digit form.
class Contratante : public ReferenceScreen
{
    Q_OBJECT

public:
    explicit Contratante(Session &session, QWidget *parent = nullptr);

protected:
    std::optional<QString> askSearchValue() override;
    QString searchField() const override { return QStringLiteral("razon"); }
    bool readyToSave() override;
    QVariant storedValue(const ReferenceField &field, const QString &text) const override;
    void afterNew() override;
    void handBackSaved(IssueHandBack &issue) override;
    void handBackCancelled(IssueHandBack &issue) override;
};

// The contract number typed into its box, or nothing when the box holds no whole number.
std::optional<qint64> contractNumber(const QString &typed);

} // namespace zolb
