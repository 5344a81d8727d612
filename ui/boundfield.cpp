/*
 * Keeps a line box showing one field of a data source: the box is filled once when bound and again
 * on each currentChanged, and is blanked when there is no current record.
 */
#include "ui/boundfield.h"

#include "store/datasource.h"

#include <QLineEdit>

namespace zolb::ui {

void bindField(store::DataSource *source, QLineEdit *box, const QString &field)
{
    auto show = [source, box, field] { box->setText(source->hasCurrent() ? source->text(field) : QString()); };
    QObject::connect(source, &store::DataSource::currentChanged, box, show);
    show();
}

} // namespace zolb::ui
