/*
 * Times the real program from process start until its main window is mapped on a private Xvfb
 * display, and reads its peak memory once that window is painted. VirtualDisplay starts the
 * server, learns its display number and listens on the root window for top-level maps. startOnce
 * drains old events, starts the program pointed at that display, takes the first map as the main
 * window, checks that the window is the child's, waits for non-black pixels, reads the memory and
 * ends the process. The section makes five first starts on fresh folders, then twenty starts on a
 * folder already set up, each in turn with a bare Qt window, and reports the spreads and their
 * ratio.
 */
#include "base/defaultpictures.h"
#include "bench/harness.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace zolb::bench {

namespace {

// A private X server of its own: the start is timed on a real display, never offscreen.
class VirtualDisplay
{
public:
    ~VirtualDisplay()
    {
        // The connection is still null only when start returned before reaching xcb_connect.
        if (m_connection)
            xcb_disconnect(m_connection);
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            m_server.waitForFinished(3000);
        }
    }

    // Xvfb picks a free display number itself and writes it to the descriptor it is given.
    bool start(const QString &xvfb)
    {
        // -displayfd 1 makes Xvfb write the display number it chose on its standard output, which
        // is read below; -nolisten tcp keeps it to local connections, and -br gives a black root
        // window.
        m_server.start(xvfb, { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                               QStringLiteral("0"), QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp"), QStringLiteral("-br") });
        if (!m_server.waitForStarted(5000))
            return false;
        QElapsedTimer waited;
        waited.start();
        // Waits about ten seconds at most for that line; if none arrives, readLine gives an empty
        // line, toInt fails and start returns false.
        while (!m_server.canReadLine() && waited.elapsed() < 10000)
            m_server.waitForReadyRead(200);
        bool ok = false;
        const int number = m_server.readLine().trimmed().toInt(&ok);
        if (!ok)
            return false;
        m_name = QStringLiteral(":%1").arg(number);
        m_connection = xcb_connect(m_name.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(m_connection))
            return false;
        // The root of the first screen, which is the only screen the arguments above create.
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        // With no window manager the program's top-level windows are the root's children.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        // Substructure notification on the root turns each top-level window's mapping into a
        // MapNotify event, which waitForMap looks for.
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
        return true;
    }

    QString name() const { return m_name; }

    // The next top-level window mapped within timeoutMs.
    std::optional<xcb_window_t> waitForMap(int timeoutMs)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < timeoutMs) {
            // Events from xcb_poll_for_event are malloc'd; `owned` frees each one on every path,
            // including the return of a match. Masking with 0x7f clears the bit that marks events
            // sent with SendEvent.
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
                if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY)
                    return reinterpret_cast<xcb_map_notify_event_t *>(event)->window;
            }
            // With the queue empty, blocks on the connection's socket for the time left plus a
            // millisecond instead of spinning, and wakes as soon as the server sends anything.
            pollfd descriptor { xcb_get_file_descriptor(m_connection), POLLIN, 0 };
            ::poll(&descriptor, 1, int(timeoutMs - waited.elapsed()) + 1);
        }
        return std::nullopt;
    }

    // Events of an earlier run are not this run's.
    void drain()
    {
        // Called before each start, so a map left queued from the previous program is not taken
        // for the new one's window.
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
            std::free(event);
    }

    // True once the window shows something other than the black of a window nothing has drawn on.
    bool waitForPaint(xcb_window_t window, int timeoutMs)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < timeoutMs) {
            // Geometry is asked again on each pass; if the window is gone, both replies are null
            // and the loop simply runs out its time.
            xcb_get_geometry_reply_t *geometry =
                xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
            if (geometry) {
                const uint16_t width = geometry->width;
                // One row at half the height is sampled, for example row 500 of a 1000-pixel
                // window, across the full width with every plane; any nonzero byte counts as
                // drawn, because an undrawn window reads as all zero.
                const uint16_t y = geometry->height / 2;
                std::free(geometry);
                xcb_get_image_reply_t *image = xcb_get_image_reply(
                    m_connection,
                    xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, int16_t(y), width, 1, ~0u),
                    nullptr);
                if (image) {
                    const uint8_t *data = xcb_get_image_data(image);
                    const int length = xcb_get_image_data_length(image);
                    bool drawn = false;
                    for (int i = 0; i < length && !drawn; ++i)
                        drawn = data[i] != 0;
                    std::free(image);
                    if (drawn)
                        return true;
                }
            }
            QThread::msleep(10);
        }
        return false;
    }

    // The process that made a window, as it names itself in _NET_WM_PID.
    qint64 ownerOf(xcb_window_t window)
    {
        static const char atomName[] = "_NET_WM_PID";
        // only_if_exists is 1, so a server that never interned the name gives XCB_NONE, the
        // property request then finds nothing, and 0 is returned.
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 1, sizeof atomName - 1, atomName), nullptr);
        if (!atom)
            return 0;
        xcb_get_property_reply_t *property = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        std::free(atom);
        qint64 pid = 0;
        // Only a reply of exactly one 32-bit CARDINAL is read as a pid; anything else leaves 0,
        // which can never match a running child's pid.
        if (property && xcb_get_property_value_length(property) == 4)
            pid = *static_cast<const uint32_t *>(xcb_get_property_value(property));
        std::free(property);
        return pid;
    }

private:
    QProcess m_server;
    QString m_name;
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
};

// One start's figures: milliseconds until the window was mapped, and the process's peak memory in
// MiB.
struct Start {
    double toMappedMs = 0;
    double peakMiB = 0;
};

// One start of the real program on a program folder: from just before the process starts to its main
// window mapped; then its peak memory once the window is painted, and the process is ended.
Start startOnce(VirtualDisplay &display, const QString &ruta, const QString &executable = QStringLiteral(ZOLB_EXECUTABLE))
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    // Forcing xcb keeps the program off the offscreen platform, and ZOLB_RUTA names the program
    // folder it opens.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("ZOLB_RUTA"), ruta);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    display.drain();
    QElapsedTimer timer;
    timer.start();
    const QString name = QFileInfo(executable).fileName();
    program.start(executable, {});
    expect(program.waitForStarted(10000), QStringLiteral("%1 did not start: %2").arg(executable, program.errorString()));
    // The first top-level map after the drain is taken as the main window; the owner check below
    // rejects a map from any other process.
    const std::optional<xcb_window_t> window = display.waitForMap(20000);
    // The time is read straight after the map, so the checks, the wait for paint and the memory
    // read are outside the figure.
    Start start { timer.nsecsElapsed() / 1e6, 0 };
    expect(window.has_value(), QStringLiteral("the main window of %1 was not mapped on %2").arg(name, display.name()));
    expect(program.state() == QProcess::Running, QStringLiteral("%1 ended right after mapping its window").arg(name));
    expect(display.ownerOf(*window) == program.processId(), QStringLiteral("the mapped window is not %1's").arg(name));
    expect(display.waitForPaint(*window, 10000), QStringLiteral("the main window of %1 was never painted").arg(name));
    // Read while the process still runs and after its first paint, so the peak includes the drawn
    // window.
    start.peakMiB = peakMemoryMiB(program.processId());
    expect(start.peakMiB > 0, QStringLiteral("the peak memory of %1 could not be read").arg(name));
    program.terminate();
    expect(program.waitForFinished(10000), QStringLiteral("%1 did not end when asked to").arg(name));
    return start;
}

// A program folder as an office has it: its pictures, and (once started) its database and settings.
QString officeFolder(const QTemporaryDir &dir, const QString &name)
{
    // Only the pictures are written; the database and settings are left for the program's first
    // start to make, which the check after the first starts relies on.
    const QString ruta = dir.filePath(name);
    QString failed;
    expect(QDir().mkpath(ruta) && base::writeDefaultPictures(ruta, &failed),
           QStringLiteral("the pictures could not be drawn into %1").arg(failed));
    return ruta;
}

Register startupSection("startup", [] {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        std::printf("start to main window mapped: not measured, Xvfb is not installed (Debian package xvfb)\n");
        return;
    }
    VirtualDisplay display;
    expect(display.start(xvfb), QStringLiteral("Xvfb did not start"));
    QTemporaryDir dir;

    std::vector<double> first;
    std::vector<double> usual;
    double peak = 0;
    // Each of these starts gets a new folder, so every one of them pays for creating the database.
    for (int i = 0; i < 5; ++i)
        first.push_back(startOnce(display, officeFolder(dir, QStringLiteral("nueva%1").arg(i))).toMappedMs);
    const QString prepared = dir.filePath(QStringLiteral("nueva0"));
    expect(QFile::exists(QDir(prepared).filePath(QStringLiteral("zolb.mdb"))),
           QStringLiteral("the first start left no database"));
    // In turns with a bare Qt Widgets window on the same display, so both meet the same load.
    std::vector<double> bare;
    // Program and bare window alternate, so a change of machine load over the twenty rounds
    // reaches both series alike.
    for (int i = 0; i < 20; ++i) {
        const Start start = startOnce(display, prepared);
        usual.push_back(start.toMappedMs);
        peak = std::max(peak, start.peakMiB);
        bare.push_back(startOnce(display, prepared, QStringLiteral(ZOLB_BARE_WINDOW)).toMappedMs);
    }
    const Timing program = spreadOf(usual), alone = spreadOf(bare);
    report(QStringLiteral("process start to main window mapped (database made)"), program, QStringLiteral("ms"), 100);
    note(QStringLiteral("  a bare Qt Widgets window, in turns with it"), alone, QStringLiteral("ms"));
    report(QStringLiteral("  program / bare window (medians)"), program.median / alone.median, QStringLiteral("x"), 1.3);
    report(QStringLiteral("process start to main window mapped (first start)"), spreadOf(first),
           QStringLiteral("ms"), 300);
    report(QStringLiteral("peak memory of the program, window painted"), peak, QStringLiteral("MiB"), 150);
});

} // namespace

} // namespace zolb::bench
