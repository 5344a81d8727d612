/*
 * Prints the back-side image once for each copy asked for. copiesOf reads the copies box, and the
 * device comes from the session's printer list or from one the screen builds itself. Each copy is
 * drawn and ended as its own document on one opened device. Messages go through the session's
 * prompter when there is one. Salir closes the screen through the screen host, or closes the
 * widget when the session has none.
 */
#include "screens/delivery/reverso.h"

#include "delivery/printers.h"
#include "ui/inputrules.h"
#include "ui/prompter.h"
#include "ui/screenhost.h"
#include "ui/screenlook.h"
#include "ui/session.h"
#include "ui/systemprinters.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include <limits>

namespace zolb::screens {

Reverso::Reverso(ui::Session &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("reverso"));
    setWindowTitle(QStringLiteral("Impresion Lado Posterior"));

    ui::setScreenBackground(this, session);

    auto *label = new QLabel(QStringLiteral("Numero de Copias"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setAutoFillBackground(true);
    m_copies = new QLineEdit(QStringLiteral("1"), this);
    m_copies->setObjectName(QStringLiteral("Text1"));
    label->setBuddy(m_copies);
    ui::KeystrokeRule::apply(m_copies);
    auto *print = new QPushButton(QStringLiteral("Imprimir"), this);
    print->setObjectName(QStringLiteral("Command1"));
    auto *quit = new QPushButton(QStringLiteral("Salir"), this);
    quit->setObjectName(QStringLiteral("Command2"));
    connect(print, &QPushButton::clicked, this, &Reverso::printBackSides);
    connect(quit, &QPushButton::clicked, this, [this] {
        if (m_session.screens)
            m_session.screens->closeScreen(ui::ScreenId::Reverso);
        else
            close();
    });

    auto *layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(m_copies, 0, 1);
    layout->addWidget(print, 1, 0);
    layout->addWidget(quit, 1, 1);
    layout->setColumnStretch(2, 1);
    layout->setRowStretch(2, 1);
}

Reverso::~Reverso() = default;

// Worked cases: "  12abc" reads 12, "+5" reads 5, "" reads 0. A run of digits that would pass the
// qint64 maximum returns that maximum instead of wrapping around.
qint64 Reverso::copiesOf(const QString &text)
{
    // Leading blanks, an optional sign, then digits; what follows (".5", letters) adds no whole copy.
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        negative = text.at(i++) == u'-';
    qint64 copies = 0;
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        const int digit = text.at(i).unicode() - u'0';
        // copies * 10 + digit stays within the maximum exactly when copies <= (max - digit) / 10
        // under integer division.
        if (copies > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::numeric_limits<qint64>::max();
        copies = copies * 10 + digit;
    }
    // A minus sign gives 0 whatever digits follow, so printBackSides prints nothing.
    return negative ? 0 : copies;
}

// Prefers the session's device list. Otherwise a list is built on first need from the session's
// ruta and the system printers, and kept for the screen's lifetime.
delivery::Printers &Reverso::printers()
{
    if (m_session.printers)
        return *m_session.printers;
    if (!m_ownPrinters)
        m_ownPrinters = std::make_unique<delivery::Printers>(m_session.ruta, ui::systemPrinters);
    return *m_ownPrinters;
}

void Reverso::printBackSides()
{
    // The prompt comes before the count is read, so it appears even when the box asks for no
    // copies.
    if (m_session.prompter)
        m_session.prompter->message(this, QStringLiteral("Prepare las Hojas y Presione Aceptar"));
    const qint64 copies = copiesOf(m_copies->text());
    if (copies <= 0)
        return;
    // The current printer cannot be known: nothing goes to the built-in PDF device in its place.
    if (const QString missing = printers().unavailable(); !missing.isEmpty()) {
        if (m_session.prompter)
            m_session.prompter->message(this, missing + QStringLiteral("\nNo se imprimió el reverso."));
        return;
    }
    // One device serves every copy. Each pass of the loop draws the image and ends a document, so
    // N copies make N documents.
    const std::unique_ptr<document::PageDevice> device = printers().openCurrent(kPdfName);
    const QString image = m_session.file(QStringLiteral("reverso.jpg"));
    for (qint64 copy = 1; copy <= copies; ++copy) {
        if (!device->image(image, kLeft, kTop, kWidth, kHeight) || !device->endDocument()) {
            // Copies already ended stay sent; the one being drawn is dropped.
            device->abandonDocument();
            QString description = device->errorString();
            // A device that gives no description still yields a message naming the device.
            if (description.isEmpty())
                description = QStringLiteral("No se pudo imprimir en %1").arg(device->deviceName());
            if (m_session.prompter)
                m_session.prompter->message(this, description);
            return;
        }
    }
}

} // namespace zolb::screens
