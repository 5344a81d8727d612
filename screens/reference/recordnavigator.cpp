/*
 * A navigation bar over a store::DataSource, with first, previous, next and last buttons around a
 * caption. The buttons act directly on the source and the bar keeps no position of its own.
 * stepForward and stepBack keep the source on a record at either end of the table.
 */
#include "screens/reference/recordnavigator.h"

#include "store/datasource.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace zolb::screens {

void stepForward(store::DataSource &source)
{
    // An empty source is not moved.
    if (source.isEmpty())
        return;
    source.moveNext();
    // A step past the last record lands at the end, so it is moved back onto the last record; next
    // on the last record stays there.
    if (source.atEnd())
        source.moveLast();
}

void stepBack(store::DataSource &source)
{
    if (source.isEmpty())
        return;
    source.movePrevious();
    // In the same way, previous on the first record stays on the first record.
    if (source.atStart())
        source.moveFirst();
}

RecordNavigator::RecordNavigator(store::DataSource *source, const QString &caption, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("Data1"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);

    auto arrow = [this](const char *name, Qt::ArrowType type, bool twice) {
        auto *button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        // The buttons take no focus, so a click leaves the focus in the edit box.
        button->setFocusPolicy(Qt::NoFocus);
        if (twice) {
            // First and last show a text arrow with a bar; previous and next use the plain arrow
            // type.
            button->setText(type == Qt::LeftArrow ? QStringLiteral("|◀") : QStringLiteral("▶|"));
        } else {
            button->setArrowType(type);
        }
        return button;
    };
    QToolButton *first = arrow("Data1First", Qt::LeftArrow, true);
    QToolButton *previous = arrow("Data1Previous", Qt::LeftArrow, false);
    QToolButton *next = arrow("Data1Next", Qt::RightArrow, false);
    QToolButton *last = arrow("Data1Last", Qt::RightArrow, true);
    m_caption = new QLabel(caption, this);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setMinimumWidth(160);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    layout->addWidget(first);
    layout->addWidget(previous);
    // With stretch 1, the caption takes all the width the four buttons leave.
    layout->addWidget(m_caption, 1);
    layout->addWidget(next);
    layout->addWidget(last);

    // The source is the context of each connection, so the buttons stop acting once the source is
    // destroyed.
    connect(first, &QToolButton::clicked, source, [source] { source->moveFirst(); });
    connect(last, &QToolButton::clicked, source, [source] { source->moveLast(); });
    connect(previous, &QToolButton::clicked, source, [source] { stepBack(*source); });
    connect(next, &QToolButton::clicked, source, [source] { stepForward(*source); });
}

QString RecordNavigator::caption() const
{
    return m_caption->text();
}

} // namespace zolb::screens
