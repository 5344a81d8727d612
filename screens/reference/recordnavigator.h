#pragma once

#include <QFrame>

class QLabel;

namespace zolb::store { class DataSource; }

namespace zolb::screens {


// Moves that stop at the ends: one step past the last (first) record stays on the last (first).
// Both do nothing on an empty set.
void stepForward(store::DataSource &source);
void stepBack(store::DataSource &source);

// The record set's own navigator bar: first, previous, next and last arrows around its caption.
class RecordNavigator : public QFrame
{
    Q_OBJECT

public:
    RecordNavigator(store::DataSource *source, const QString &caption, QWidget *parent = nullptr);

    QString caption() const;

private:
    QLabel *m_caption;
};

} // namespace zolb::screens
