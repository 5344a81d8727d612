#pragma once

#include "reference/referencerules.h"
#include "screens/reference/referencescreen.h"

namespace zolb::screens {

// "BASES DE DATOS CONTRATANTES": the contracting parties, searched by name through the lookup
// dialog; a new one is offered the next contract number, stored in its four-digit form.
class Contratante : public ReferenceScreen
{
    Q_OBJECT

public:
    explicit Contratante(ui::Session &session, QWidget *parent = nullptr);

protected:
    std::optional<QString> askSearchValue() override;
    QString searchField() const override { return QStringLiteral("razon"); }
    bool readyToSave() override;
    QVariant storedValue(const ReferenceField &field, const QString &text) const override;
    void afterNew() override;
    void handBackSaved(ui::IssueHandBack &issue) override;
    void handBackCancelled(ui::IssueHandBack &issue) override;
};

} // namespace zolb::screens
