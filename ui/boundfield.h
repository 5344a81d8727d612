#pragma once

#include <QString>

class QLineEdit;

namespace zolb::store { class DataSource; }

namespace zolb::ui {


// Ties a display box to a field: after every move it shows the current record's value.
void bindField(store::DataSource *source, QLineEdit *box, const QString &field);

} // namespace zolb::ui
