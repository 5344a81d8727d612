/*
 * printList and exportList send a list either to a printer or to a CSV file. printList uses the
 * session's printer list or a temporary one that lasts only for the call, asks the print dialog,
 * makes the chosen printer current and draws each copy as its own document, stopping at the first
 * failure. exportList asks for a file name, adds ".csv" when it is missing, resolves a relative
 * name against the program folder and reports the saved path or the writer's error.
 */
#include "ui/listprinting.h"

#include "base/csvfile.h"
#include "delivery/printers.h"
#include "ui/prompter.h"
#include "ui/session.h"
#include "ui/systemprinters.h"

#include <QDir>

#include <memory>

namespace zolb::ui {

bool printList(Session &session, QWidget *parent, const document::ListDocument &list, const QString &pdfName,
               const ShowModal &showModal)
{
    std::unique_ptr<delivery::Printers> own;
    delivery::Printers *printers = session.printers;
    if (!printers) {
        own = std::make_unique<delivery::Printers>(session.ruta, systemPrinters);
        printers = own.get();
    }
    const std::optional<PrintChoice> choice = PrintDialog::ask(*printers, session.prompter, parent, showModal);
    if (!choice)
        return false;
    printers->setCurrentIndex(choice->printer);
    // Zero copies draws nothing but still reports "REGISTRO IMPRESO".
    if (choice->copies > 0) {
        const std::unique_ptr<document::PageDevice> device = printers->openCurrent(pdfName);
        for (int n = 1; n <= choice->copies; ++n) {
            const document::ListPageResult drawn
                = document::drawList(*device, list, choice->paper.value_or(document::PaperSize::Letter));
            // A drawing failure and a refused document are handled alike: the copy is abandoned
            // and the device's reason is shown, or "Impresion Cancelada" when it gives none.
            // Copies already ended stay printed.
            if (!drawn.ok || !device->endDocument()) {
                device->abandonDocument();
                const QString reason = device->errorString();
                if (session.prompter)
                    session.prompter->message(parent, reason.isEmpty() ? QStringLiteral("Impresion Cancelada") : reason,
                                              reason.isEmpty() ? MessageIcon::None : MessageIcon::Critical);
                return false;
            }
        }
    }
    if (session.prompter)
        session.prompter->message(parent, QStringLiteral("REGISTRO IMPRESO"));
    return true;
}

bool exportList(Session &session, QWidget *parent, const QList<QStringList> &rows, const QString &suggestedName)
{
    const std::optional<QString> chosen
        = session.prompter->saveFileName(parent, QStringLiteral("EXPORTAR A CSV"), session.file(suggestedName),
                                         QStringLiteral("Hoja de cálculo CSV (*.csv)"));
    // A cancelled dialog or a blank name writes nothing and returns false.
    if (!chosen || chosen->trimmed().isEmpty())
        return false;
    QString path = chosen->trimmed();
    // For example, "lista" becomes "lista.csv", while "LISTA.CSV" is kept as it is.
    if (!path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        path += QStringLiteral(".csv");
    QString error;
    // A relative name is placed in the program folder; an absolute one is used as given.
    if (!base::writeCsvFile(QDir(session.ruta).absoluteFilePath(path), rows, &error)) {
        session.prompter->message(parent, error, MessageIcon::Critical);
        return false;
    }
    session.prompter->message(parent, QStringLiteral("Archivo guardado: %1")
                                          .arg(QDir::toNativeSeparators(QDir(session.ruta).absoluteFilePath(path))));
    return true;
}

} // namespace zolb::ui
