#pragma once

#include "delivery/printers.h"
#include "document/recordingdevice.h"

#include <QHash>
#include <QList>

namespace zolb::test {

// Installed printers that record what is drawn on them: each device a run opens hands its
// operations to the printer's log when the run lets it go.
class FakePrinters
{
public:
    using Operation = document::RecordingDevice::Operation;
    using Kind = document::RecordingDevice::Kind;

    FakePrinters(QStringList names, QString defaultName = QString())
        : m_names(std::move(names)), m_default(std::move(defaultName))
    {
    }

    delivery::InstalledPrinters installed()
    {
        delivery::InstalledPrinters printers;
        printers.names = m_names;
        printers.defaultName = m_default;
        printers.open = [this](int index) -> std::unique_ptr<document::PageDevice> {
            ++m_opened[m_names.at(index)];
            return std::make_unique<LoggedDevice>(m_names.at(index), &m_logs[m_names.at(index)]);
        };
        return printers;
    }

    // Everything drawn on the printer of that name, over every run.
    const QList<Operation> &log(const QString &name) { return m_logs[name]; }
    // Ended documents on that printer.
    int documents(const QString &name) { return int(ofKind(name, Kind::EndDocument).size()); }
    QList<Operation> ofKind(const QString &name, Kind kind)
    {
        QList<Operation> found;
        for (const Operation &op : m_logs[name])
            if (op.kind == kind)
                found << op;
        return found;
    }
    // Images drawn on that printer whose file name ends with suffix.
    QList<Operation> images(const QString &name, const QString &suffix)
    {
        QList<Operation> found;
        for (const Operation &op : ofKind(name, Kind::Image))
            if (op.text.endsWith(suffix))
                found << op;
        return found;
    }
    int opened(const QString &name) const { return m_opened.value(name); }
    int totalDocuments()
    {
        int total = 0;
        for (const QString &name : m_names)
            total += documents(name);
        return total;
    }

private:
    class LoggedDevice final : public document::RecordingDevice
    {
    public:
        LoggedDevice(const QString &name, QList<Operation> *log) : RecordingDevice(name), m_log(log) {}
        ~LoggedDevice() override { m_log->append(operations()); }

    private:
        QList<Operation> *m_log;
    };

    QStringList m_names;
    QString m_default;
    QHash<QString, QList<Operation>> m_logs;
    QHash<QString, int> m_opened;
};

} // namespace zolb::test
