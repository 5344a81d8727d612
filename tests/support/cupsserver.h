#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace zolb::test {

// A private CUPS server for one test run: cupsd with its own configuration, spool and logs in a
// temporary folder, listening on a free port of 127.0.0.1 only, stopped when the object goes.
// It points this process (libcups and Qt's print support) at itself through CUPS_SERVER, so it must
// be made before anything here asks for printers.
// Its queues write every job's document, unchanged, to a file of the folder.
class CupsServer
{
public:
    CupsServer();
    ~CupsServer();
    CupsServer(const CupsServer &) = delete;
    CupsServer &operator=(const CupsServer &) = delete;

    bool isRunning() const { return m_pid > 0; }
    QString error() const { return m_error; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    // A queue that takes PDF documents and writes each to outputFile(name).
    bool addQueue(const QString &name);
    // cupsreject: the queue refuses new jobs, giving reason.
    bool rejectJobs(const QString &name, const QString &reason);
    // lpadmin -x
    bool removeQueue(const QString &name);
    // The last job's document as the printer received it.
    QString outputFile(const QString &name) const;
    // Jobs the queue has finished.
    int completedJobs(const QString &name);
    // The server's error log, for failure messages.
    QString log() const;

private:
    bool run(const QString &program, const QStringList &arguments, QString *output = nullptr);
    bool waitUntilListening();

    QTemporaryDir m_dir;
    int m_port = 0;
    qint64 m_pid = 0;
    QString m_error;
};

} // namespace zolb::test
