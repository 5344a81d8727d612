#pragma once

#include "base/installationsettings.h"

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QSet>
#include <QObject>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace zolb::document {

// What the first document of a run loads on first use, readied before the operator asks for one, so
// that the first save of a run costs what the later ones do. It only fills the process's caches:
// nothing is written in the program folder and no document depends on it.
//
// In turns: on a thread of its own, first at the usual priority what a save arriving meanwhile would
// wait for (the libraries opened on demand, the PDF reader's tables), then at a lower priority the QR
// encoder and reader and the page's pictures at the sizes the page draws them, which a save never waits
// for; then, on the thread that owns this object (the one that draws the documents), in short steps of
// their own, the page's fonts, which Qt keeps per thread, and a sample page drawn into memory; last, at
// the lower priority again, that page read back as a save checks its document.
class DocumentWarmUp : public QObject
{
    Q_OBJECT

public:
    explicit DocumentWarmUp(QString ruta, QObject *parent = nullptr);
    // Stops after the step under way and waits for it.
    ~DocumentWarmUp() override;

    void start();
    // Leaves the steps not begun yet undone and waits for the one under way.
    void stop();
    bool isFinished() const { return m_finished; }

signals:
    // Every step done (or left, once stopped).
    void finished();

private:
    void warmShared();
    void warmFonts();
    void nextStep();
    void warmCheck();
    void end();
    bool stopping() const { return m_stop.load(std::memory_order_relaxed); }

    QString m_ruta;
    std::atomic_bool m_stop { false };
    std::unique_ptr<QThread> m_thread;
    QImage m_code;       // the sample's QR code, from the first step to the fonts'
    QMap<QString, QSet<double>> m_fonts; // the page's typefaces and sizes, from its layout
    std::optional<base::InstallationSettings> m_settings;
    std::deque<std::function<void()>> m_steps; // the fonts' steps still to run
    QByteArray m_sample; // the sample page as a PDF, from the fonts' step to the check
    bool m_finished = false;
};

} // namespace zolb::document
