/*
 * Drives the issue screen end to end. It fills the screen as an operator does, presses GRABAR,
 * then checks the stored row, counter, act log, PDF and its QR code, clipboard, and the screen
 * afterwards. IssuingDesk adds to IssueDesk a party, a vehicle and two drivers, plus helpers to
 * fill, save and confirm that nothing was stored. Other helpers read the system account, decode a
 * PDF's QR code with pdftoppm and zbarimg, mount a small tmpfs to run out of disk, and list a
 * screen's state control by control. Many cases first change zolb.ini in the desk's folder, and
 * some skip when a tool or root is missing.
 */
#include "issuedesk.h"
#include "support/pdfwords.h"

#include "base/defaultpictures.h"
#include "base/installationsettings.h"
#include "delivery/publicationservice.h"
#include "document/documentarchive.h"
#include "document/scratchpdf.h"
#include "issue/documentremake.h"
#include "issue/extractstore.h"
#include "screens/reference/empresa.h"
#include "store/actlog.h"
#include "store/extractrecord.h"
#include "store/pendingdocuments.h"
#include "support/pgserver.h"

#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QListView>
#include <QTableWidget>
#include <QTextDocument>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSqlQuery>
#include <QSysInfo>
#include <QStorageInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QToolButton>

using namespace zolb;
using namespace zolb::test;

namespace {

// The name the system gives this process's user, as the stock id command reads it.
QString systemAccount()
{
    // Runs id with the given arguments. A non-zero exit gives an empty string rather than the
    // error output.
    auto run = [](const QStringList &arguments) {
        QProcess id;
        id.start(QStringLiteral("id"), arguments);
        id.waitForFinished();
        return id.exitCode() == 0 ? QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed() : QString();
    };
    const QString name = run({ QStringLiteral("-un") });
    // Without a user name the value is "uid " followed by the numeric id. The act log is expected
    // to record the same text in that case.
    return name.isEmpty() ? QStringLiteral("uid ") + run({ QStringLiteral("-u") }) : name;
}

// Reads the QR code on the first page of a PDF with real tools: poppler renders, zbar decodes.
QString decodeQrOnPdf(const QString &pdf, const QString &workFolder)
{
    // pdftoppm renders only page 1 at 200 dpi. -singlefile drops the page suffix, so the picture
    // is exactly prefix plus ".png".
    const QString prefix = QDir(workFolder).filePath(QStringLiteral("page"));
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), { QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("200"),
                                               QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                               QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, prefix });
    // Failures return a text that no address can equal, so the caller's comparison fails and shows
    // it.
    if (!render.waitForFinished(30000) || render.exitCode() != 0)
        return QStringLiteral("pdftoppm failed");
    QProcess decode;
    decode.start(QStringLiteral("zbarimg"), { QStringLiteral("--raw"), QStringLiteral("-q"), prefix + QStringLiteral(".png") });
    // Only a timeout counts as a failure here. With no code found the output is empty and the
    // result is an empty string.
    if (!decode.waitForFinished(30000))
        return QStringLiteral("zbarimg failed");
    // The code stands twice on the page; both say the same.
    const QStringList found = QString::fromUtf8(decode.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return found.isEmpty() ? QString() : found.first();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty. A before-and-after comparison therefore still
    // holds when the file was deleted on purpose.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A small disk of its own (a tmpfs, so only as root), to run out of space on purpose.
class SmallDisk
{
public:
    SmallDisk()
    {
        // Mounts an 8 MB tmpfs on the temporary folder. Without root, mount fails, isMounted stays
        // false and the caller skips.
        m_mounted = m_dir.isValid()
            && QProcess::execute(QStringLiteral("mount"), { QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                            QStringLiteral("size=8m"), QStringLiteral("tmpfs"), m_dir.path() })
                == 0;
    }
    ~SmallDisk()
    {
        // The lazy unmount detaches the tmpfs before QTemporaryDir, destroyed after this body,
        // removes the folder.
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), { QStringLiteral("-l"), m_dir.path() });
    }
    bool isMounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    // Takes all the space but `free` bytes.
    bool fillLeaving(qint64 free)
    {
        QFile filler(QDir(m_dir.path()).filePath(QStringLiteral("relleno")));
        if (!filler.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(4096, 'x');
        // The free space is read once, before writing. For example, with 8,388,608 bytes available
        // and 49,152 to leave, 2,036 blocks are written and exactly 49,152 bytes remain.
        const qint64 available = QStorageInfo(m_dir.path()).bytesAvailable();
        for (qint64 written = 0; written + block.size() <= available - free; written += block.size())
            filler.write(block);
        // flush reports whether the buffered blocks reached the file.
        return filler.flush();
    }
    // Removing the filler gives the space back, so the checks that follow can read the folder
    // normally.
    void release() { QFile::remove(QDir(m_dir.path()).filePath(QStringLiteral("relleno"))); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// Everything the operator can see or meet on the screen, control by control (each named one, by its
// name), plus where the focus is and the mode: two screens that give the same list look and act alike.
QStringList screenState(QWidget *screen)
{
    QStringList state;
    // Position and size are recorded only for widgets visible within the screen, so hidden
    // controls compare equal whatever geometry they last had.
    auto flags = [screen](QWidget *w) {
        return QStringLiteral("%1 enabled=%2 visible=%3 geometry=%4,%5,%6x%7")
            .arg(QLatin1String(w->metaObject()->className()))
            .arg(w->isEnabled())
            .arg(w->isVisibleTo(screen))
            .arg(w->isVisibleTo(screen) ? w->x() : 0)
            .arg(w->isVisibleTo(screen) ? w->y() : 0)
            .arg(w->isVisibleTo(screen) ? w->width() : 0)
            .arg(w->isVisibleTo(screen) ? w->height() : 0);
    };
    QList<QWidget *> widgets = screen->findChildren<QWidget *>();
    // Sorting by object name makes two screens give the same order even if their children were
    // created in a different order.
    std::sort(widgets.begin(), widgets.end(), [](QWidget *a, QWidget *b) { return a->objectName() < b->objectName(); });
    for (QWidget *w : std::as_const(widgets)) {
        // Unnamed widgets and Qt's internal qt_ children are skipped, leaving only the screen's
        // own controls.
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        QString line = w->objectName() + QLatin1Char(' ') + flags(w);
        // Line edits also record cursor, selection, modified flag and undo. A reset must clear
        // these too, though the operator cannot see them at once.
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            line += QStringLiteral(" text=\"%1\" cursor=%2 selected=%3 modified=%4 undo=%5 readOnly=%6")
                        .arg(edit->text())
                        .arg(edit->cursorPosition())
                        .arg(edit->selectedText())
                        .arg(edit->isModified())
                        .arg(edit->isUndoAvailable())
                        .arg(edit->isReadOnly());
        if (auto *edit = qobject_cast<QPlainTextEdit *>(w))
            line += QStringLiteral(" text=\"%1\" undo=%2").arg(edit->toPlainText()).arg(edit->document()->isUndoAvailable());
        if (auto *label = qobject_cast<QLabel *>(w))
            line += QStringLiteral(" text=\"%1\"").arg(label->text());
        // Combos record the current item and every item's text, so an item the operator added
        // shows up as a difference.
        if (auto *combo = qobject_cast<QComboBox *>(w)) {
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            line += QStringLiteral(" current=%1 \"%2\" items=%3")
                        .arg(combo->currentIndex())
                        .arg(combo->currentText(), items.join(QLatin1Char('|')));
        }
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            line += QStringLiteral(" checked=%1 \"%2\"").arg(button->isChecked()).arg(button->text());
        if (auto *date = qobject_cast<QDateEdit *>(w))
            line += QStringLiteral(" date=%1").arg(date->date().toString(Qt::ISODate));
        // QListWidget is a QListView, so it is tested first. The else keeps it from being
        // described twice.
        if (auto *list = qobject_cast<QListWidget *>(w))
            line += QStringLiteral(" rows=%1 current=%2").arg(list->count()).arg(list->currentRow());
        // A list never shown holds only what its box fills in when it takes the focus.
        else if (auto *view = qobject_cast<QListView *>(w); view && view->isVisibleTo(screen))
            line += QStringLiteral(" rows=%1 current=%2").arg(view->model()->rowCount()).arg(view->currentIndex().row());
        if (auto *group = qobject_cast<QGroupBox *>(w))
            line += QStringLiteral(" checked=%1").arg(group->isChecked());
        // Tables record row count, current cell, selection size, each column's width and every
        // cell's text. A cell without an item reads as empty text.
        if (auto *table = qobject_cast<QTableWidget *>(w)) {
            line += QStringLiteral(" rows=%1 current=%2,%3 selected=%4")
                        .arg(table->rowCount())
                        .arg(table->currentRow())
                        .arg(table->currentColumn())
                        .arg(table->selectedItems().size());
            for (int c = 0; c < table->columnCount(); ++c) {
                line += QStringLiteral(" col%1=%2").arg(c).arg(table->columnWidth(c));
                for (int r = 0; r < table->rowCount(); ++r)
                    line += QStringLiteral(" [%1,%2]=\"%3\"").arg(r).arg(c).arg(table->item(r, c) ? table->item(r, c)->text() : QString());
            }
        }
        state << line;
    }
    // The focused widget's name and the modifying flag end the list. screen must be an Expedicion.
    state << QStringLiteral("focus=%1").arg(focusedName());
    state << QStringLiteral("modifying=%1").arg(qobject_cast<screens::Expedicion *>(screen)->isModifying());
    return state;
}

// A desk with a company, one contracting party, one vehicle and two drivers, and the default pictures.
struct IssuingDesk : IssueDesk {
    explicit IssuingDesk(const QString &folderIn = QString(), bool withCompany = true)
        : IssueDesk(withCompany, folderIn)
    {
        // The default pictures are written so that a PDF can be made.
        base::writeDefaultPictures(folder.path());
        addContratante(QStringLiteral("900555"), QStringLiteral("COLEGIO ANDINO"));
        // The vehicle's date is 200 days ahead and the drivers' are 300 days ahead, past the
        // 30-day trip, so no lapse question is asked during a normal save.
        addVehiculo(QStringLiteral("ABC 123"), QStringLiteral("77"), dmyFromToday(200));
        addConductor(QStringLiteral("111"), QStringLiteral("LUIS PEREZ"), dmyFromToday(300));
        addConductor(QStringLiteral("222"), QStringLiteral("EVA ROJAS"), dmyFromToday(300));
    }

    // Fills the screen as the operator does: route, party by NIT, vehicle by plate, two drivers.
    screens::Expedicion *fill()
    {
        screens::Expedicion *screen = open();
        // The route is typed in lower case. The stored destino_ct is checked upper case.
        typeText(control<QPlainTextEdit>(screen, "Text1(2)"), QStringLiteral("bogota - tunja"));
        // Enter on a NIT and a plate that exist fills the party and vehicle blocks from the
        // database, without a question.
        typeAndEnter(screen, QStringLiteral("Text2(0)"), QStringLiteral("900555"));
        typeAndEnter(screen, QStringLiteral("Text3(0)"), QStringLiteral("ABC 123"));
        for (const char *cedula : { "111", "222" }) {
            control(screen, QStringLiteral("Text4(0)"))->clear(); // the driver boxes keep the last driver
            typeAndEnter(screen, QStringLiteral("Text4(0)"), QString::fromLatin1(cedula));
            // Command1 moves the driver in the entry boxes into the grid, giving two grid rows.
            QTest::mouseClick(control<QToolButton>(screen, "Command1"), Qt::LeftButton);
            settle();
        }
        return screen;
    }

    void grabar(screens::Expedicion *screen)
    {
        // The click saves synchronously up to its prompts. settle() then lets the screen's
        // follow-up events run.
        QTest::mouseClick(control<QPushButton>(screen, "Grabar"), Qt::LeftButton);
        settle();
    }

    // Nothing stored, no counter moved, no document or scratch file left, the screen as it was.
    void checkNothingStored(screens::Expedicion *screen)
    {
        // Also checks that the pdf folder and its scratch folder hold no file, hidden ones
        // included, so a half-made document would be caught. The screen must still be open with
        // the typed NIT.
        QCOMPARE(rows(), 0);
        QCOMPARE(folder.scalar(QStringLiteral("SELECT count(*) FROM registro_actos")).toInt(), 0);
        QCOMPARE(counter(), QStringLiteral("0000"));
        QCOMPARE(QDir(folder.file(QStringLiteral("pdf"))).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(QDir(document::scratchFolder(folder.file(QStringLiteral("pdf")))).entryList(QDir::Files | QDir::Hidden),
                 QStringList());
        QCOMPARE(issue(), screen);
        QCOMPARE(control(screen, "Text2(0)")->text(), QStringLiteral("900555"));
    }

    // Count of stored extracts.
    int rows() { return folder.scalar(QStringLiteral("SELECT count(*) FROM zolb")).toInt(); }
    // The counter's current value, read straight from cextracto.
    QString counter() { return folder.scalar(QStringLiteral("SELECT consecutivo FROM cextracto")).toString(); }
};

} // namespace

class TestIssuing : public QObject
{
    Q_OBJECT

private slots:
    void issuesAnExtractFromStartToFinish()
    {
        IssuingDesk desk;
        screens::Expedicion *screen = desk.fill();
        control<QComboBox>(screen, "Combo1")->setCurrentText(QStringLiteral("ESCOLAR"));
        const QString year = QString::number(QDate::currentDate().year());
        // The expected number is built from this desk's company part, the current year, the
        // contract 0012 and the consecutive 0001. With a four-digit year it has 21 characters.
        const QString number = QStringLiteral("2080034") + QStringLiteral("14") + year + QStringLiteral("0012") + QStringLiteral("0001");
        QCOMPARE(control<QLabel>(screen, "Label2")->text(), number);
        // Earlier prompts are cleared so that only the save's own messages are compared.
        desk.prompter().clear();

        desk.grabar(screen);
        QCOMPARE(desk.prompter().texts(), (QStringList { "Generado", "REGISTRO GUARDADO" }));

        const auto stored = store::readExtract(desk.session().database, number);
        QVERIFY(stored);
        QCOMPARE(desk.rows(), 1);
        QCOMPARE(stored->fecha_elab, QDate::currentDate());
        QCOMPARE(stored->contratante, QStringLiteral("COLEGIO ANDINO"));
        // objeto_ct holds the object text, a blank at index 43, then the service kind chosen in
        // Combo1.
        QCOMPARE(stored->objeto_ct.mid(44), QStringLiteral("ESCOLAR"));
        QCOMPARE(stored->objeto_ct.at(43), QLatin1Char(' '));
        QCOMPARE(stored->destino_ct, QStringLiteral("BOGOTA - TUNJA"));
        QCOMPARE(stored->convenio, 3);
        QCOMPARE(stored->placa, QStringLiteral("ABC 123"));
        QCOMPARE(stored->num_top, QStringLiteral("TO-77"));
        QCOMPARE(stored->nom_resp, QStringLiteral("ANA PEREZ"));
        QCOMPARE(stored->conductores[0].nombre, QStringLiteral("LUIS PEREZ"));
        QCOMPARE(stored->conductores[1].cedula, QStringLiteral("222"));
        // With two drivers, the third driver column is NULL rather than an empty string.
        QVERIFY(desk.folder.scalar(QStringLiteral("SELECT conductor3 FROM zolb")).isNull());
        QCOMPARE(desk.counter(), QStringLiteral("0001"));
        // The saved number is left on the clipboard for the operator.
        QCOMPARE(QGuiApplication::clipboard()->text(), number);

        const QString host = kTestHost;
        const QString address = QStringLiteral("https://") + host + QStringLiteral("/zolb/") + number + QStringLiteral(".pdf");
        // The copies of the code are written while the operator goes on.
        const QByteArray line = (QStringLiteral("qrcode.exe -o QR.png -s 5 -l H ") + address + QStringLiteral("\r\n")).toUtf8();
        // generaqr.bat is read fresh on each poll. QTRY_COMPARE waits until it holds exactly the
        // one CRLF-ended line.
        auto batch = [&] {
            QFile file(desk.folder.file(QStringLiteral("generaqr.bat")));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        QTRY_COMPARE(batch(), line);

        const QString pdf = desk.folder.file(QStringLiteral("pdf/") + number + QStringLiteral(".pdf"));
        QVERIFY(QFile::exists(pdf));
        // The QR code printed on the PDF must decode to exactly the verification address.
        QCOMPARE(decodeQrOnPdf(pdf, desk.folder.path()), address);

        // The same screen, as fresh, on the next consecutive; a second extract is saved from it.
        QCOMPARE(desk.issue(), screen);
        // The same screen is reset: the consecutive box shows 0002, and the route and the driver
        // grid are empty.
        QCOMPARE(control(screen, "Text1(0)")->text(), QStringLiteral("0002"));
        QVERIFY(control<QPlainTextEdit>(screen, "Text1(2)")->toPlainText().isEmpty());
        QCOMPARE(screen->grid()->driverCount(), 0);
        QCOMPARE(desk.fill(), screen);
        desk.grabar(screen);
        QCOMPARE(desk.rows(), 2);
        QCOMPARE(desk.counter(), QStringLiteral("0002"));
        // The second number keeps the first 17 characters and changes only the consecutive to
        // 0002.
        QCOMPARE(QGuiApplication::clipboard()->text(), number.left(17) + QStringLiteral("0002"));
    }

    // The office writes its contact lines into zolb.ini with a text editor, commas, semicolons, quotes and
    // accents included: the saved extract prints each one whole.
    void anOfficesContactLinesArePrintedWhole()
    {
        if (!havePdfToText())
            QSKIP("pdftotext (poppler-utils) is missing");
        IssuingDesk desk;
        const QString ini = desk.folder.file(QStringLiteral("zolb.ini"));
        // The section is removed first, so the raw lines appended below are its only copy. The
        // program must therefore read a file written by hand rather than by QSettings.
        QSettings(ini, QSettings::IniFormat).remove(QStringLiteral("contactos_expedicion"));
        const QStringList lines = { QStringLiteral("Calle 26 # 68C-61, Bogotá"),
                                    QStringLiteral("Tel. 601 2345678; Cel 310 2345678"),
                                    QStringLiteral("ventas@sabana.co, pqr@sabana.co"),
                                    QStringLiteral("Edificio \"El Prado\", of. 2") };
        {
            QFile file(ini);
            QVERIFY(file.open(QIODevice::Append));
            file.write("\r\n[contactos_expedicion]\r\n");
            for (int k = 0; k < lines.size(); ++k)
                file.write((base::InstallationSettings::kContactKeys.at(k) + u'=' + lines.at(k) + QStringLiteral("\r\n")).toUtf8());
            // An extra whatsapp key, expected in the PDF as "Whatsapp" followed by its value.
            file.write("whatsapp=310 2345678\r\n");
        }
        screens::Expedicion *screen = desk.fill();
        const QString number = control<QLabel>(screen, "Label2")->text();
        desk.grabar(screen);
        QVERIFY2(desk.prompter().texts().contains(QStringLiteral("REGISTRO GUARDADO")),
                 qPrintable(desk.prompter().texts().join(QLatin1Char('|'))));

        // The PDF's text must contain each contact line whole, not cut at a comma or semicolon.
        const QString text = pdfText(desk.folder.file(QStringLiteral("pdf/") + number + QStringLiteral(".pdf")));
        for (const QString &line : lines)
            QVERIFY2(text.contains(line), qPrintable(line + QStringLiteral(" not in:\n") + text));
        QVERIFY2(text.contains(QStringLiteral("Whatsapp 310 2345678")), qPrintable(text));
    }

    // After a save the screen is reset in place rather than built again: every control shows what a
    // freshly opened screen shows, whatever the save started from.
    void aSavedScreenIsLikeAFreshOne_data()
    {
        // The three ways a save can start: a new extract, a stored one being modified, and a new
        // one built from a stored one.
        QTest::addColumn<QString>("start");
        QTest::newRow("new extract, lists and frame left open") << "new";
        QTest::newRow("modification of a stored extract") << "modification";
        QTest::newRow("new extract modelled on a stored one") << "clone";
    }
    void aSavedScreenIsLikeAFreshOne()
    {
        QFETCH(QString, start);
        IssuingDesk desk;
        desk.addVehiculo(QStringLiteral("XYZ 987"), QStringLiteral("78"), dmyFromToday(200));
        screens::Expedicion *screen = desk.fill();
        // For modification and clone, one extract is saved first and handed back, so the screen to
        // be reset starts from a stored extract.
        if (start != QLatin1String("new")) {
            desk.grabar(screen);
            const QString number = desk.folder.scalar(QStringLiteral("SELECT nzolb FROM zolb")).toString();
            const std::optional<store::ExtractRecord> stored = store::readExtract(desk.session().database, number);
            QVERIFY(stored);
            screen->takeExtract(*stored, start == QLatin1String("modification") ? screens::Expedicion::Handing::Modification
                                                                                : screens::Expedicion::Handing::ModelOfNewExtract);
            QCOMPARE(screen->isModifying(), start == QLatin1String("modification"));
        }
        // What an operator leaves behind: a kind of service of its own, the responsible person's frame
        // open, the name lists filled, another association, a selected driver, undo history.
        auto *kind = control<QComboBox>(screen, "Combo1");
        // Typing NOCTURNO and pressing Return in the editable combo adds it as an item, giving the
        // 6 items checked below. The reset must also drop that item.
        kind->setFocus(Qt::MouseFocusReason);
        kind->lineEdit()->selectAll();
        QTest::keyClicks(kind, QStringLiteral("NOCTURNO"));
        QTest::keyClick(kind, Qt::Key_Return);
        // Check1 shows Frame1, the responsible person's frame, asserted visible below.
        QTest::mouseClick(control<QCheckBox>(screen, "Check1"), Qt::LeftButton);
        control<QRadioButton>(screen, "Option1(1)")->setChecked(true);
        typeText(control(screen, "Text1(3)"), QStringLiteral("otra empresa"));
        typeAndEnter(screen, QStringLiteral("Text2(3)"), QStringLiteral(" y socio"));
        // Backspace and typing in Text2(1) leave undo history and the modified flag that the reset
        // must clear.
        control(screen, "Text2(1)")->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(control(screen, "Text2(1)"), Qt::Key_Backspace);
        QTest::keyClicks(control(screen, "Text2(1)"), QStringLiteral("OX"));
        control(screen, "Text3(0)")->setFocus(Qt::MouseFocusReason); // fills the hidden plate list
        settle();
        // Selects a grid cell, so the reset must also clear the table's current cell and
        // selection.
        screen->grid()->setCurrentCell(1, 1);
        // A changed trip end date must return to the fresh screen's date.
        control<QDateEdit>(screen, "dtfecha2")->setDate(QDate::currentDate().addDays(3));
        QVERIFY(control<QGroupBox>(screen, "Frame1")->isVisible());
        QVERIFY(control<QListWidget>(screen, "List1")->count() > 0);
        QVERIFY(control<QListView>(screen, "List3")->model()->rowCount() > 0);
        QCOMPARE(kind->count(), 6);
        desk.prompter().clear();

        desk.grabar(screen);
        QVERIFY2(desk.prompter().texts().contains(QStringLiteral("REGISTRO GUARDADO")),
                 qPrintable(desk.prompter().texts().join(QLatin1Char('|'))));
        settle();
        QCOMPARE(desk.issue(), screen);
        QVERIFY(!screen->isModifying());
        // Snapshot of the reset screen, compared later with a newly built one.
        const QStringList reset = screenState(screen);
        // The plate box's hidden list is not emptied by the reset: the box fills it again from the
        // whole vehicle table when it takes the focus, before any completion reads it.
        auto platesOffered = [](screens::Expedicion *issue) {
            // Giving the plate box the focus refills its hidden list, which is then counted.
            control(issue, "Text3(0)")->setFocus(Qt::TabFocusReason);
            settle();
            return control<QListView>(issue, "List3")->model()->rowCount();
        };
        const int vehicles = desk.folder.scalar(QStringLiteral("SELECT count(*) FROM vehiculos")).toInt();
        QVERIFY(vehicles > 1);
        // The reset screen offers every vehicle, not only those shown before the save.
        QCOMPARE(platesOffered(screen), vehicles);

        // Closing and reopening gives a newly built screen. Its snapshot must equal the reset one
        // line for line.
        desk.window.closeScreen(ui::ScreenId::Expedicion);
        settle();
        QVERIFY(!desk.issue());
        screens::Expedicion *fresh = desk.open();
        QVERIFY(fresh && fresh != screen);
        QCOMPARE(reset, screenState(fresh));

        // And it behaves as one: the plate box completes from the whole vehicle table, and the next
        // save takes the next consecutive.
        QCOMPARE(platesOffered(fresh), vehicles);
        QCOMPARE(desk.fill(), fresh);
        desk.grabar(fresh);
        // Each new or clone save adds a row, while a modification rewrites one. So the result is 2
        // rows for new and modification and 3 for clone.
        QCOMPARE(desk.rows(), start == QLatin1String("clone") ? 3 : 2);
    }

    // The save never waits for the verification site: a site that hangs leaves the document queued.
    void aSavedExtractGoesToTheVerificationSite_data()
    {
        // Destinations for publication: a local folder that always takes the file, and an FTP
        // address on a port that never replies.
        QTest::addColumn<bool>("siteAnswers");
        QTest::newRow("folder of the site") << true;
        QTest::newRow("server that never answers") << false;
    }
    void aSavedExtractGoesToTheVerificationSite()
    {
        QFETCH(bool, siteAnswers);
        IssuingDesk desk;
        QTemporaryDir site;
        QTcpServer silent;
        // A local port that accepts connections and never sends anything back.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        {
            QSettings ini(desk.folder.file(QStringLiteral("zolb.ini")), QSettings::IniFormat);
            // The destination is a file URL for the folder case and an FTP address on the silent
            // port otherwise.
            ini.setValue(QStringLiteral("publicacion/destino"),
                         siteAnswers ? QUrl::fromLocalFile(site.path()).toString()
                                     : QStringLiteral("ftp://127.0.0.1:%1/zolb/").arg(silent.serverPort()));
            ini.setValue(QStringLiteral("publicacion/espera"), 1);
        }
        // The service lives on this frame, so it is attached to the session here and detached
        // again before the desk goes.
        delivery::PublicationService service(desk.session().database, desk.folder.path());
        desk.session().publication = &service;
        screens::Expedicion *screen = desk.fill();
        const QString number = control<QLabel>(screen, "Label2")->text();
        desk.prompter().clear();

        desk.grabar(screen);
        // The save has returned with its usual messages before publishing finished or failed.
        QCOMPARE(desk.prompter().texts(), (QStringList { "Generado", "REGISTRO GUARDADO" }));
        QCOMPARE(desk.rows(), 1);
        // Publishing continues after the save. This waits up to 20 seconds for the service to stop
        // working on it.
        QTRY_VERIFY_WITH_TIMEOUT(!service.isBusy(), 20000);
        desk.session().publication = nullptr;
        QFile pdf(desk.folder.file(QStringLiteral("pdf/") + number + QStringLiteral(".pdf")));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        if (siteAnswers) {
            QFile published(QDir(site.path()).filePath(number + QStringLiteral(".pdf")));
            QVERIFY(published.open(QIODevice::ReadOnly));
            // The published copy is byte for byte the local PDF, and nothing is left waiting.
            QCOMPARE(published.readAll(), pdf.readAll());
            QCOMPARE(service.waitingCount(), 0);
        } else {
            // The unreachable site leaves exactly this extract queued for a later attempt.
            QCOMPARE(service.waitingCount(), 1);
            QCOMPARE(service.waiting().first().nzolb, number);
        }
    }

    void issueAndModificationAreRecordedAsChainedActs()
    {
        // Whoever the environment claims to be, the record names the account the program runs as.
        const char *const variables[] = { "USER", "USERNAME", "LOGNAME" };
        // Each variable's old value is kept, null when unset, and all three are set to "impostor".
        // The guard restores or unsets them when the test ends, even on a failed check.
        QList<QByteArray> claimed;
        for (const char *name : variables) {
            claimed.append(qgetenv(name));
            qputenv(name, "impostor");
        }
        const auto restore = qScopeGuard([&] {
            for (int i = 0; i < 3; ++i)
                claimed[i].isNull() ? qunsetenv(variables[i]) : qputenv(variables[i], claimed[i]);
        });
        IssuingDesk desk;
        screens::Expedicion *screen = desk.fill();
        const QString number = control<QLabel>(screen, "Label2")->text();
        desk.grabar(screen);
        QCOMPARE(desk.issue(), screen);

        // The same extract handed back for a modification, with another route.
        const std::optional<store::ExtractRecord> stored = store::readExtract(desk.session().database, number);
        QVERIFY(stored);
        // Handing the stored extract back in Modification mode makes the next GRABAR rewrite it.
        screen->takeExtract(*stored, screens::Expedicion::Handing::Modification);
        auto *route = control<QPlainTextEdit>(screen, "Text1(2)");
        route->clear();
        typeText(route, QStringLiteral("bogota - neiva"));
        desk.prompter().clear();
        desk.grabar(screen);
        QCOMPARE(desk.prompter().texts(), (QStringList { "Generado", "REGISTRO GUARDADO" }));

        const auto acts = store::actsOf(desk.session().database.connection(), number);
        QVERIFY(acts);
        // The issue and the modification are two acts, in that order.
        QCOMPARE(acts->size(), 2);
        QCOMPARE(acts->at(0).acto, QStringLiteral("EXPEDICION"));
        QCOMPARE(acts->at(1).acto, QStringLiteral("MODIFICACION"));
        // The modification's previous-hash equals the issue's hash, so the acts form a chain that
        // checkActChain walks below.
        QCOMPARE(acts->at(1).hashAnterior, acts->at(0).hash);
        QCOMPARE(acts->at(1).equipo, QSysInfo::machineHostName());
        // The user comes from the system account, not from USER, USERNAME or LOGNAME.
        QCOMPARE(acts->at(1).usuario, systemAccount());
        // On a server, the database role the program logged in as is recorded too.
        QCOMPARE(acts->at(1).rol, TestFolder::onServer() ? PgServer::shared().user() : QString());
        // The moment must parse as ISO 8601 with milliseconds.
        QVERIFY(QDateTime::fromString(acts->at(1).momento, Qt::ISODateWithMs).isValid());
        // The detail names the changed field and shows the old and new stored values in upper
        // case.
        QCOMPARE(store::describeDetail(acts->at(1)),
                 QStringLiteral("ORIGEN - DESTINO DESCRIPCION RECORRIDO: \"BOGOTA - TUNJA\" → \"BOGOTA - NEIVA\""));
        // The document in place is the one the last act produced.
        const QString pdf = desk.folder.file(QStringLiteral("pdf/") + number + QStringLiteral(".pdf"));
        // The PDF's SHA-256 must match the hash recorded in the last act.
        QCOMPARE(store::fileSha256(pdf), acts->at(1).sha256Pdf);
        const store::ChainCheck chain = store::checkActChain(desk.session().database.connection());
        QCOMPARE(chain.entries, 2);
        QVERIFY(!chain.firstBreak);
        // The store refuses to rewrite an entry.
        QSqlQuery edit(desk.session().database.connection());
        // Both statements must fail inside the database itself, so the act log cannot be rewritten
        // even with SQL run directly.
        QVERIFY(!edit.exec(QStringLiteral("UPDATE registro_actos SET usuario = 'otro'")));
        QVERIFY(!edit.exec(QStringLiteral("DELETE FROM registro_actos")));
        QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT count(*) FROM registro_actos")).toInt(), 2);
    }

    void refusedSaveStoresNothing_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("focus");
        // Each row gives what is made missing and the box that must hold the focus after the
        // refusal.
        QTest::newRow("route") << "route" << "Text1(2)";
        QTest::newRow("drivers") << "drivers" << "Text4(0)";
        QTest::newRow("a driver row without licence date") << "row licence" << "grid1";
    }
    void refusedSaveStoresNothing()
    {
        QFETCH(QString, missing);
        QFETCH(QString, focus);
        IssuingDesk desk;
        screens::Expedicion *screen = desk.fill();
        if (missing == QLatin1String("route"))
            control<QPlainTextEdit>(screen, "Text1(2)")->clear();
        if (missing == QLatin1String("drivers"))
            screen->grid()->clearDrivers();
        if (missing == QLatin1String("row licence"))
            screen->grid()->setCell(1, 3, QStringLiteral("__/__/____"));
        const QString typedNit = control(screen, "Text2(0)")->text();
        desk.prompter().clear();

        desk.grabar(screen);
        // A single critical message, with no lapse question or other prompt before it.
        QCOMPARE(desk.prompter().texts(), QStringList { "FALTAN DATOS NECESARIOS PARA IMPRESION DEL ZOLB" });
        QCOMPARE(desk.prompter().shown().first().icon, ui::MessageIcon::Critical);
        // No QR batch was written, so the refusal came before any document work.
        QVERIFY(!QFile::exists(desk.folder.file(QStringLiteral("generaqr.bat"))));
        QCOMPARE(desk.rows(), 0);
        QCOMPARE(desk.counter(), QStringLiteral("0000"));
        QCOMPARE(desk.issue(), screen); // still open, with everything typed
        QCOMPARE(control(screen, "Text2(0)")->text(), typedNit);
        QCOMPARE(focusedName(), focus); // the operator is taken to what is missing
    }

    // GRABAR with a vehicle whose SOAT lapses during the trip: the operator is asked before anything is
    // stored and saves by answering yes; with [vencimientos] al_expedir=bloquear nothing is stored.
    void aPaperLapsingDuringTheTripIsNamedAtGrabar_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("answer");
        // advertir asks the operator, and only yes saves. bloquear refuses with a critical message
        // and no question.
        QTest::newRow("advertir, answered yes") << "advertir" << true;
        QTest::newRow("advertir, answered no") << "advertir" << false;
        QTest::newRow("bloquear") << "bloquear" << true;
    }
    void aPaperLapsingDuringTheTripIsNamedAtGrabar()
    {
        QFETCH(QString, setting);
        QFETCH(bool, answer);
        IssuingDesk desk;
        // Every vehicle's SOAT is set to 5 days ahead, inside the 30-day trip.
        desk.folder.exec(QStringLiteral("UPDATE vehiculos SET fecha_soat = ?"), { dmyFromToday(5) });
        QSettings(desk.folder.file(QStringLiteral("zolb.ini")), QSettings::IniFormat)
            .setValue(QStringLiteral("vencimientos/al_expedir"), setting);
        screens::Expedicion *screen = desk.fill(); // the trip runs 30 days from today
        desk.prompter().clear();
        // The answer is scripted before GRABAR, so the lapse question gets it.
        if (answer)
            desk.prompter().answerYes();
        else
            desk.prompter().answerNo();

        desk.grabar(screen);
        // The expected text names the plate, the paper, the date and the words "durante el viaje".
        const QString lapse = QStringLiteral("VEHICULO ABC 123: SOAT vence el %1, durante el viaje").arg(dmyFromToday(5));
        const QList<ScriptedPrompter::Shown> shown = desk.prompter().shown();
        QVERIFY(!shown.isEmpty());
        QVERIFY2(shown.first().text.contains(lapse), qPrintable(shown.first().text));
        if (setting == QLatin1String("bloquear")) {
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.first().kind, ScriptedPrompter::Kind::Message);
            QCOMPARE(shown.first().icon, ui::MessageIcon::Critical);
            desk.checkNothingStored(screen);
            return;
        }
        QCOMPARE(shown.first().kind, ScriptedPrompter::Kind::Question);
        QVERIFY(shown.first().text.endsWith(QStringLiteral("S/N")));
        if (!answer) {
            QCOMPARE(shown.size(), 1); // declined: nothing more to say
            desk.checkNothingStored(screen);
            return;
        }
        // After the question come the usual two messages, and the save stored one row with counter
        // 0001.
        QCOMPARE(desk.prompter().texts().mid(1), (QStringList { "Generado", "REGISTRO GUARDADO" }));
        QCOMPARE(desk.rows(), 1);
        QCOMPARE(desk.counter(), QStringLiteral("0001"));
        const QString number = QGuiApplication::clipboard()->text();
        const std::optional<QList<store::ActEntry>> acts = store::actsOf(desk.session().database.connection(), number);
        QVERIFY(acts && acts->size() == 1);
        // The accepted lapse is recorded in the issue act's detail: plate, paper and date.
        QVERIFY2(store::describeDetail(acts->first()).contains(QStringLiteral("VEHICULO ABC 123 SOAT ") + dmyFromToday(5)),
                 qPrintable(store::describeDetail(acts->first())));
    }

    void licenceEntryBoxDoesNotBlockACompleteGrid()
    {
        IssuingDesk desk;
        screens::Expedicion *screen = desk.fill();
        // Emptying the entry box's date after the drivers reached the grid must not make the form
        // incomplete. Only the grid's dates count.
        control<ui::MaskedDateEdit>(screen, "MaskEdBox1")->clearDate(); // the driver went to the grid with its date
        desk.grabar(screen);
        QCOMPARE(desk.rows(), 1);
        QCOMPARE(desk.prompter().texts().count(QStringLiteral("FALTAN DATOS NECESARIOS PARA IMPRESION DEL ZOLB")), 0);
    }

    void secondProgramTookTheNumberSoTheNextIsUsed()
    {
        IssuingDesk desk;
        screens::Expedicion *screen = desk.fill();
        QCOMPARE(control(screen, "Text1(0)")->text(), QStringLiteral("0001"));
        // Another program on the same file stores extract 0001 meanwhile.
        desk.setCounter(QStringLiteral("0001"));
        // The counter was moved to 0001 while the screen still shows 0001, as if another program
        // had saved that consecutive.
        desk.grabar(screen);
        QCOMPARE(desk.rows(), 1);
        QCOMPARE(desk.counter(), QStringLiteral("0002"));
        const QString stored = desk.folder.scalar(QStringLiteral("SELECT nzolb FROM zolb")).toString();
        // The refused stale counter made the screen retry on the next consecutive. The stored row,
        // clipboard and PDF all carry 0002.
        QVERIFY(stored.endsWith(QStringLiteral("0002")));
        QCOMPARE(QGuiApplication::clipboard()->text(), stored);
        QVERIFY(QFile::exists(desk.folder.file(QStringLiteral("pdf/") + stored + QStringLiteral(".pdf"))));
    }

    void aDocumentThatCannotTakeItsPlaceIsMadeAgainAtStart()
    {
        IssuingDesk desk;
        screens::Expedicion *screen = desk.fill();
        const QString number = control<QLabel>(screen, "Label2")->text();
        const QString pdf = desk.folder.file(QStringLiteral("pdf/") + number + QStringLiteral(".pdf"));
        QVERIFY(QDir().mkpath(pdf)); // a folder where the document goes: the rename after the commit fails
        desk.prompter().clear();

        desk.grabar(screen);
        // With a server the row and its document are stored together in the database, so only the
        // local copy is missing.
        if (test::TestFolder::onServer()) {
            // Saved with its document in the database: only this computer's copy is still to be written.
            QVERIFY(desk.prompter().texts().contains(QStringLiteral("REGISTRO GUARDADO")));
            // The extract and its document are in the database, and only this computer's copy
            // failed.
            QVERIFY2(desk.prompter().lastText().startsWith(QStringLiteral("El extracto %1 quedó guardado con su documento "
                                                                          "PDF en la base de datos, pero la copia de "
                                                                          "este equipo no se pudo escribir")
                                                               .arg(number)),
                     qPrintable(desk.prompter().lastText()));
            QCOMPARE(desk.rows(), 1);
            QVERIFY(store::pendingDocuments(desk.session().database.connection()).isEmpty());
            QVERIFY(QDir(pdf).removeRecursively());
            // ensureLocalCopy writes the missing local copy from the database, and its QR code is
            // checked like any other.
            QVERIFY(document::DocumentArchive(desk.session().database, desk.folder.path()).ensureLocalCopy(number).ok());
            QCOMPARE(decodeQrOnPdf(pdf, desk.folder.path()),
                     QStringLiteral("https://") + kTestHost + QStringLiteral("/zolb/") + number + QStringLiteral(".pdf"));
            return;
        }
        // Without a server, REGISTRO GUARDADO is not shown. Instead a message says the row was
        // saved but the PDF could not be written.
        QVERIFY(!desk.prompter().texts().contains(QStringLiteral("REGISTRO GUARDADO")));
        QVERIFY2(desk.prompter().lastText().startsWith(QStringLiteral("El extracto %1 quedó guardado, pero su documento "
                                                                      "PDF no se pudo escribir").arg(number)),
                 qPrintable(desk.prompter().lastText()));
        QCOMPARE(desk.rows(), 1);
        QCOMPARE(desk.counter(), QStringLiteral("0001"));
        // The extract is marked as pending so that its document is made later.
        QCOMPARE(store::pendingDocuments(desk.session().database.connection()), QStringList { number });

        QVERIFY(QDir(pdf).removeRecursively());
        // remakeDocumentsAtStart returns an empty string when every pending document was made. The
        // new file must carry the right QR code.
        QCOMPARE(issue::remakeDocumentsAtStart(desk.session().database, desk.folder.path()), QString());
        QCOMPARE(decodeQrOnPdf(pdf, desk.folder.path()),
                 QStringLiteral("https://") + kTestHost + QStringLiteral("/zolb/") + number + QStringLiteral(".pdf"));
        QVERIFY(store::pendingDocuments(desk.session().database.connection()).isEmpty());
    }

    // A save's mark is cleared by the next save's own transaction, or when the screen closes; a mark
    // a stopped program left on a document already in place is cleared at the start without making
    // the document again, unless the file in place is not the one its act recorded.
    void marksOfPlacedDocumentsAreClearedWithoutACommitOfTheirOwn()
    {
        if (test::TestFolder::onServer())
            QSKIP("with a server a save leaves no mark: its document is stored with its row");
        // The pending table is read through the desk's own connection after each step.
        IssuingDesk desk;
        const QSqlDatabase db = desk.session().database.connection();
        screens::Expedicion *screen = desk.fill();
        const QString first = control<QLabel>(screen, "Label2")->text();
        desk.grabar(screen);
        // After a save the mark of its own number is left.
        QCOMPARE(store::pendingDocuments(db), QStringList { first });
        desk.fill();
        const QString second = control<QLabel>(screen, "Label2")->text();
        desk.grabar(screen);
        // The second save's transaction cleared the first mark, so only the latest number is
        // pending.
        QCOMPARE(store::pendingDocuments(db), QStringList { second });

        // As a program stopped before closing its screen leaves it: the mark of a document in place.
        const QString document = desk.folder.file(QStringLiteral("pdf/") + second + QStringLiteral(".pdf"));
        const QString placedHash = store::fileSha256(document);
        auto acts = [&] { return desk.folder.scalar(QStringLiteral("SELECT count(*) FROM registro_actos")).toInt(); };
        const int actsBefore = acts();
        // The document in place matches its act: the mark is dropped, the file keeps its hash and
        // no act is added.
        QCOMPARE(issue::remakeDocumentsAtStart(desk.session().database, desk.folder.path()), QString());
        QVERIFY(store::pendingDocuments(db).isEmpty());
        QCOMPARE(store::fileSha256(document), placedHash);
        QCOMPARE(acts(), actsBefore);

        // A file in place that its act does not describe is made again.
        QVERIFY(store::markDocumentPending(db, first, nullptr));
        // The first number is marked again and the second extract's PDF is copied over it, so its
        // hash no longer matches the first's act.
        const QString firstDocument = desk.folder.file(QStringLiteral("pdf/") + first + QStringLiteral(".pdf"));
        QVERIFY(QFile::remove(firstDocument) && QFile::copy(document, firstDocument));
        QCOMPARE(issue::remakeDocumentsAtStart(desk.session().database, desk.folder.path()), QString());
        QVERIFY(store::pendingDocuments(db).isEmpty());
        // Making the document again adds exactly one act.
        QCOMPARE(acts(), actsBefore + 1);
        QCOMPARE(decodeQrOnPdf(firstDocument, desk.folder.path()),
                 QStringLiteral("https://") + kTestHost + QStringLiteral("/zolb/") + first + QStringLiteral(".pdf"));

        // Closing the screen clears the last save's mark.
        desk.fill();
        desk.grabar(screen);
        QCOMPARE(store::pendingDocuments(db).size(), 1);
        // A QPointer turns null once the screen is deleted, which is what QTRY_VERIFY waits for.
        QPointer<screens::Expedicion> closing = screen;
        desk.window.closeScreen(ui::ScreenId::Expedicion);
        QTRY_VERIFY(!closing); // a closed screen goes once the event loop runs
        // Closing the screen cleared the mark of the last save.
        QVERIFY(store::pendingDocuments(db).isEmpty());
    }

    // The counter's edges: the number shown is the number stored.
    void counterEdges_data()
    {
        QTest::addColumn<QString>("counter"); // NONE: the counter table has no row
        QTest::addColumn<QStringList>("stored"); // consecutives already stored for this contract
        QTest::addColumn<QString>("saved");
        // A missing counter row counts as 0000, so the first save is 0001. After 9999 the counter
        // wraps to 0001, skipping 0000, and numbers already stored are passed over to the next
        // free one.
        QTest::newRow("counter table without its row") << "NONE" << QStringList() << "0001";
        QTest::newRow("wrapped after 9999 onto a free number") << "9999" << QStringList() << "0001";
        QTest::newRow("wrapped onto stored numbers: the next free one") << "9999" << QStringList { "0001", "0002" } << "0003";
    }
    void counterEdges()
    {
        QFETCH(QString, counter);
        QFETCH(QStringList, stored);
        QFETCH(QString, saved);
        IssuingDesk desk;
        if (counter == QLatin1String("NONE"))
            QVERIFY(desk.folder.exec(QStringLiteral("DELETE FROM cextracto")));
        else
            desk.setCounter(counter);
        // The stored rows use this desk's own number prefix, so only their last four digits
        // differ.
        const QString prefix = QStringLiteral("2080034") + QStringLiteral("14") + QString::number(QDate::currentDate().year())
            + QStringLiteral("0012");
        for (const QString &consecutive : stored)
            QVERIFY(desk.folder.exec(QStringLiteral("INSERT INTO zolb (nzolb, placa) VALUES (?, 'XYZ 999')"),
                                     { prefix + consecutive }));
        screens::Expedicion *screen = desk.fill();
        // Before the save the screen shows 0001 in every row. The save then lands on the free
        // number checked below.
        QCOMPARE(control(screen, "Text1(0)")->text(), QStringLiteral("0001"));
        desk.grabar(screen);
        QVERIFY2(desk.prompter().texts().contains(QStringLiteral("REGISTRO GUARDADO")),
                 qPrintable(desk.prompter().texts().join(QLatin1Char('|'))));
        QCOMPARE(desk.rows(), int(stored.size()) + 1);
        QCOMPARE(desk.counter(), saved);
        // The clipboard and the PDF name carry the number actually stored.
        QCOMPARE(QGuiApplication::clipboard()->text(), prefix + saved);
        QVERIFY(QFile::exists(desk.folder.file(QStringLiteral("pdf/") + prefix + saved + QStringLiteral(".pdf"))));
    }

    void failedQrCodeStoresNothing()
    {
        IssuingDesk desk;
        // The QR encoder is set to a program that does not exist, so making the code fails before
        // anything is stored.
        QSettings(desk.folder.file(QStringLiteral("zolb.ini")), QSettings::IniFormat)
            .setValue(QStringLiteral("qr/codificador"), QStringLiteral("/nonexistent/encoder"));
        screens::Expedicion *screen = desk.fill();
        desk.prompter().clear();
        desk.grabar(screen);
        // Only the critical error is shown, with no question or success message.
        QCOMPARE(desk.prompter().count(), 1);
        QCOMPARE(desk.prompter().shown().first().icon, ui::MessageIcon::Critical);
        desk.checkNothingStored(screen);
    }

    // Whatever stops the document stops the save before anything is stored or the counter moves.
    void aDocumentThatCannotBeMadeStoresNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message"); // a part of what the operator reads
        // Each row gives a fault to cause and a part of the critical message the operator must
        // read.
        QTest::newRow("logo picture missing") << "logo" << "No se pudo cargar la imagen";
        QTest::newRow("disk nearly full") << "disk" << "No se guardó el extracto.";
        QTest::newRow("settings file deleted") << "no ini" << "No se encontró el archivo de configuración";
        QTest::newRow("settings file emptied") << "empty ini" << "Falta el sitio de verificación en";
        QTest::newRow("example site left") << "example ini" << "es todavía el de ejemplo";
        QTest::newRow("a contact line too long for the page") << "long contact" << "es demasiado larga para la hoja";
        QTest::newRow("a reprint contact line too long for its page")
            << "long reprint contact" << "([contactos_reimpresion] correo1 en zolb.ini) es demasiado larga para la hoja";
        QTest::newRow("an example contact left") << "example contact"
                                                 << "sección [contactos_expedicion], la clave correo1 tiene todavía el "
                                                    "valor de ejemplo (contacto@example.com)";
        QTest::newRow("a contact value that cannot be read")
            << "unreadable contact" << "sección [contactos_expedicion], el valor de la clave direccion tiene una barra";
    }
    void aDocumentThatCannotBeMadeStoresNothing()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        std::unique_ptr<SmallDisk> disk;
        // Only the disk row needs the tmpfs. It skips without root rather than failing.
        if (fault == QLatin1String("disk")) {
            disk = std::make_unique<SmallDisk>();
            if (!disk->isMounted())
                QSKIP("a small disk needs root to mount it");
        }
        // For the disk row the whole desk folder lives on the small disk.
        IssuingDesk desk(disk ? disk->path() : QString());
        screens::Expedicion *screen = desk.fill();
        const QString ini = desk.folder.file(QStringLiteral("zolb.ini"));
        if (fault == QLatin1String("logo"))
            QVERIFY(QFile::remove(desk.folder.file(QStringLiteral("logo.jpg"))));
        if (fault == QLatin1String("no ini"))
            QVERIFY(QFile::remove(ini));
        if (fault == QLatin1String("empty ini"))
            QVERIFY(QFile(ini).resize(0));
        // The verification host is set to a domain reserved for examples, which must be refused.
        if (fault == QLatin1String("example ini"))
            QSettings(ini, QSettings::IniFormat).setValue(QStringLiteral("verificacion/host"), QStringLiteral("verificacion.example.com"));
        // The repeated address has 12 × 18 = 216 characters.
        if (fault == QLatin1String("long contact"))
            QSettings(ini, QSettings::IniFormat)
                .setValue(QStringLiteral("contactos_expedicion/direccion"), QStringLiteral("CARRERA 7 # 71-21 ").repeated(12));
        // The reprint section is checked at the issue save too, and the message names its section
        // and key.
        if (fault == QLatin1String("long reprint contact"))
            QSettings(ini, QSettings::IniFormat)
                .setValue(QStringLiteral("contactos_reimpresion/correo1"),
                          QStringLiteral("contabilidad.tesoreria.y.cartera@transportesespecialeslasabana.com.co").repeated(2));
        if (fault == QLatin1String("example contact"))
            QSettings(ini, QSettings::IniFormat)
                .setValue(QStringLiteral("contactos_expedicion/correo1"), QStringLiteral("contacto@example.com"));
        if (fault == QLatin1String("unreadable contact")) // an office's Windows habit
            QSettings(ini, QSettings::IniFormat).remove(QStringLiteral("contactos_expedicion/direccion"));
        // The raw line puts a backslash inside an unquoted value. The expected message names the
        // key and the backslash.
        if (fault == QLatin1String("unreadable contact")) {
            QFile file(ini);
            QVERIFY(file.open(QIODevice::Append));
            file.write("[contactos_expedicion]\ndireccion=Calle 26\\Local 3\n");
        }
        // Read after every change and before the save, so the comparison shows whether the failed
        // save rewrote the file.
        const QByteArray iniBefore = readFile(ini);
        // Leaves 48 KiB free, less than the save needs, so writing the document fails.
        if (disk)
            QVERIFY(disk->fillLeaving(48 * 1024));
        desk.prompter().clear();

        desk.grabar(screen);
        QVERIFY2(desk.prompter().lastText().contains(message), qPrintable(desk.prompter().lastText()));
        QCOMPARE(desk.prompter().shown().last().icon, ui::MessageIcon::Critical);
        QVERIFY(!desk.prompter().texts().contains(QStringLiteral("REGISTRO GUARDADO")));
        // The space is given back before checking the folders.
        if (disk)
            disk->release();
        desk.checkNothingStored(screen);
        QCOMPARE(readFile(ini), iniBefore); // the settings file is never rewritten
        // The settings file exists afterwards unless it was deleted on purpose.
        QCOMPARE(QFileInfo::exists(ini), fault != QLatin1String("no ini"));
    }

    void theContractYearEntersTheNumberAsFourDigitsOnly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("saved");
        // The box keeps at most four digits and drops the rest, so a blank, a sign or a path never
        // reaches the number. Three digits pass the box but are refused at GRABAR.
        QTest::newRow("four digits") << "2025" << "2025" << true;
        QTest::newRow("a blank and more digits") << "2025 26" << "2025" << true;
        QTest::newRow("a sign") << "2026#A" << "2026" << true;
        QTest::newRow("a path") << "../../X" << "" << false;
        QTest::newRow("three digits") << "202" << "202" << false;
    }
    void theContractYearEntersTheNumberAsFourDigitsOnly()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, saved);
        IssuingDesk desk;
        screens::Expedicion *screen = desk.fill();
        QLineEdit *year = control(screen, "Text4(3)");
        year->setFocus();
        year->selectAll();
        QTest::keyClick(year, Qt::Key_Delete);
        QTest::keyClicks(year, typed);
        QCOMPARE(year->text(), shown);
        // Pasted text meets the same rule.
        QGuiApplication::clipboard()->setText(typed);
        // Pasting the same text over a selection must give the same result as typing it.
        year->selectAll();
        year->paste();
        QCOMPARE(year->text(), shown);
        // Moving the focus to another box ends the year box's editing before the save.
        control(screen, "Text2(1)")->setFocus();
        settle();
        desk.prompter().clear();

        desk.grabar(screen);
        if (saved) {
            QVERIFY2(desk.prompter().texts().contains(QStringLiteral("REGISTRO GUARDADO")),
                     qPrintable(desk.prompter().texts().join(QLatin1Char('|'))));
            const QString number = desk.folder.scalar(QStringLiteral("SELECT nzolb FROM zolb")).toString();
            // Characters 9 to 12 of the stored number are the contract year from this box.
            QCOMPARE(number.mid(9, 4), shown);
            QVERIFY(QFile::exists(desk.folder.file(QStringLiteral("pdf/") + number + QStringLiteral(".pdf"))));
            return;
        }
        // Three digits give a single message saying the year needs four digits, and nothing is
        // stored.
        QCOMPARE(desk.prompter().count(), 1);
        QVERIFY2(desk.prompter().lastText().startsWith(QStringLiteral("El AÑO EXP. CONTRATO debe tener 4 dígitos")),
                 qPrintable(desk.prompter().lastText()));
        desk.checkNothingStored(screen);
    }

    // The company screen shows its resolution as four digits, and the number is made of what it
    // shows: whether the company was saved there or stored as typed by an earlier version.
    void aResolutionTypedWithTwoDigitsGivesAFullNumber_data()
    {
        QTest::addColumn<bool>("throughTheCompanyScreen");
        QTest::newRow("saved on the company screen") << true;
        QTest::newRow("stored as typed") << false;
    }
    void aResolutionTypedWithTwoDigitsGivesAFullNumber()
    {
        QFETCH(bool, throughTheCompanyScreen);
        // The desk starts without a company, so the company comes either from the company screen
        // or from addCompany.
        IssuingDesk desk(QString(), false);
        if (throughTheCompanyScreen) {
            desk.window.registerScreen(ui::ScreenId::Empresa, [](ui::Session &s) { return new screens::Empresa(s); });
            QWidget *empresa = desk.window.showScreen(ui::ScreenId::Empresa);
            settle();
            typeAndEnter(empresa, QStringLiteral("Text1(0)"), QStringLiteral("900123"));
            typeAndEnter(empresa, QStringLiteral("Text1(1)"), QStringLiteral("transportes de prueba"));
            // The resolution is typed as "34". The company screen must store it as "0034".
            typeAndEnter(empresa, QStringLiteral("Text1(2)"), QStringLiteral("34"));
            typeAndEnter(empresa, QStringLiteral("Combo2"), QStringLiteral("2014"));
            QTest::mouseClick(control<QPushButton>(empresa, "Command1(0)"), Qt::LeftButton);
            QCOMPARE(desk.prompter().texts(), QStringList { "ARCHIVO GUARDADO" });
            QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT resolucion_t FROM empresa")).toString(),
                     QStringLiteral("0034"));
        } else {
            // Stores the resolution exactly as "34", without the company screen's padding.
            desk.addCompany(208, QStringLiteral("34"), QStringLiteral("2014"));
        }
        screens::Expedicion *screen = desk.fill();
        const QString number = QStringLiteral("2080034") + QStringLiteral("14")
            + QString::number(QDate::currentDate().year()) + QStringLiteral("0012") + QStringLiteral("0001");
        // In both cases the number contains the four-digit resolution and is 21 characters long.
        QCOMPARE(control<QLabel>(screen, "Label2")->text(), number);
        desk.prompter().clear();
        desk.grabar(screen);
        QCOMPARE(desk.prompter().texts(), (QStringList { "Generado", "REGISTRO GUARDADO" }));
        QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT nzolb FROM zolb")).toString(), number);
        QCOMPARE(number.size(), 21);
        QVERIFY(QFile::exists(desk.folder.file(QStringLiteral("pdf/") + number + QStringLiteral(".pdf"))));
    }

    void companyIdentifiersThatAreNotDigitsAreNamed_data()
    {
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("message");
        // The resolution must be exactly four digits, so a letter, a fifth digit or an empty value
        // are all named. The habilitation year must be digits too.
        QTest::newRow("resolution with a letter") << "00A4" << "2014" << "La RESOLUCION HABILITACION de la empresa debe tener 4 dígitos";
        QTest::newRow("five-digit resolution") << "00034" << "2014" << "La RESOLUCION HABILITACION de la empresa debe tener 4 dígitos";
        QTest::newRow("no resolution") << "" << "2014" << "La RESOLUCION HABILITACION de la empresa debe tener 4 dígitos";
        QTest::newRow("habilitation year with a sign") << "0034" << "20-4" << "El AÑO HABILITACION de la empresa";
    }
    void companyIdentifiersThatAreNotDigitsAreNamed()
    {
        QFETCH(QString, resolution);
        QFETCH(QString, year);
        QFETCH(QString, message);
        IssuingDesk desk(QString(), false);
        desk.addCompany(208, resolution, year);
        screens::Expedicion *screen = desk.fill();
        desk.prompter().clear();
        desk.grabar(screen);
        // The message starts with the name of the company field at fault, and nothing is stored.
        QVERIFY2(desk.prompter().lastText().startsWith(message), qPrintable(desk.prompter().lastText()));
        desk.checkNothingStored(screen);
    }
};

QTEST_MAIN(TestIssuing)
#include "tst_issuing.moc"
