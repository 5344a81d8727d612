#pragma once

#include "reference/referencescreen.h"

namespace zolb {

// "DATOS BUSES": the vehicles, searched by the plate typed into an input box.
class Vehiculos : public ReferenceScreen
{
    Q_OBJECT

public:
    explicit Vehiculos(Session &session, QWidget *parent = nullptr);

protected:
    std::optional<QString> askSearchValue() override;
    QString searchField() const override { return QStringLiteral("placa"); }
    void handBackSaved(IssueHandBack &issue) override;
    void handBackCancelled(IssueHandBack &issue) override;
};

} // namespace zolb
