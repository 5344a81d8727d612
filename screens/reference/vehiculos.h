#pragma once

#include "screens/reference/referencescreen.h"

namespace zolb::screens {

// "DATOS BUSES": the vehicles, searched by the plate typed into an input box.
class Vehiculos : public ReferenceScreen
{
    Q_OBJECT

public:
    explicit Vehiculos(ui::Session &session, QWidget *parent = nullptr);

protected:
    std::optional<QString> askSearchValue() override;
    QString searchField() const override { return QStringLiteral("placa"); }
    void handBackSaved(ui::IssueHandBack &issue) override;
    void handBackCancelled(ui::IssueHandBack &issue) override;
};

} // namespace zolb::screens
