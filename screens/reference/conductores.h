#pragma once

#include "screens/reference/referencescreen.h"

namespace zolb::screens {

// "DATOS CONDUCTORES": the drivers, searched by name through the lookup dialog.
class Conductores : public ReferenceScreen
{
    Q_OBJECT

public:
    explicit Conductores(ui::Session &session, QWidget *parent = nullptr);

protected:
    std::optional<QString> askSearchValue() override;
    QString searchField() const override { return QStringLiteral("nombre"); }
    void handBackSaved(ui::IssueHandBack &issue) override;
    void handBackCancelled(ui::IssueHandBack &issue) override;
};

} // namespace zolb::screens
