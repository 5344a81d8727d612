#pragma once

#include "output/pagedevice.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLineEdit;
class QListWidget;
class QRadioButton;

namespace zolb {
struct Session;
}

namespace zolb::output {

class Printers;

// How a run shows its modal dialogs; tests answer them without an event loop.
using ShowModal = std::function<void(QDialog &)>;
void execModal(QDialog &dialog);

// "IMPRESION": the printer, the copies and the paper size of a reprint. "Imprimir" makes the
// chosen printer current and sets copias; "Cancelar" (or Escape) sets bandera to 1; the close
// box changes nothing, so the caller prints as things were.
class PrintDialog : public QDialog
{
    Q_OBJECT

public:
    PrintDialog(Session &session, Printers &printers, QWidget *parent = nullptr);

    // Letter or legal as chosen with "Imprimir"; none otherwise.
    std::optional<PaperSize> paperSize() const { return m_paper; }

    QListWidget *printerList() const { return m_list; }
    QLineEdit *copiesBox() const { return m_copies; }

    // Whole numbers only; none for anything else.
    static std::optional<qint16> parseCopies(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void imprimir();
    void cancelar();

    Session &m_session;
    Printers &m_printers;
    QListWidget *m_list = nullptr;
    QLineEdit *m_copies = nullptr;
    QRadioButton *m_paperOptions[3] = {};
    std::optional<PaperSize> m_paper;
};

} // namespace zolb::output
