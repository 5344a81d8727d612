#pragma once
#include "delivery/printers.h"
#include "ui/session.h"

#include <QWidget>

#include <memory>

class QLineEdit;
class QPushButton;

namespace zolb::screens {

// "Impresion Lado Posterior": prints the back-side image on the current printer, one document
// per copy, so the operator can feed the printed sheets back in.
class Reverso : public QWidget
{
    Q_OBJECT

public:
    explicit Reverso(ui::Session &session, QWidget *parent = nullptr);
    ~Reverso() override;

    // The copies a text asks for: its leading number, "." as decimal separator, whole copies
    // only; 0 for an empty or non-numeric text.
    static qint64 copiesOf(const QString &text);

    // The image's box on the page, in millimetres.
    static constexpr double kLeft = 20, kTop = 20, kWidth = 160, kHeight = 200;
    // The built-in PDF device files the back side under this name, never under an extract's.
    static inline const QString kPdfName = QStringLiteral("reverso");

    // "Imprimir": the back side once per copy asked for, after the operator has loaded the sheets.
    void printBackSides();

private:
    delivery::Printers &printers();

    ui::Session &m_session;
    std::unique_ptr<delivery::Printers> m_ownPrinters; // when the session has no device list
    QLineEdit *m_copies = nullptr;
};

} // namespace zolb::screens
