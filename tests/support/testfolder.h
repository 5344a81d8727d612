#pragma once

#include "app/session.h"
#include "store/database.h"
#include "support/scriptedprompter.h"

#include <QTemporaryDir>

namespace zolb::test {

// A fresh program folder with its database open, and a session that answers through a script.
class TestFolder
{
public:
    enum Option { NoPictures = 0, WithPictures = 1 };
    explicit TestFolder(Option pictures = NoPictures);
    ~TestFolder();

    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

    Session session;
    ScriptedPrompter prompter;

    // Runs a statement with bound values on the test database; fails the test on error.
    bool exec(const QString &statement, const QVariantList &values = {});
    // The first column of the first row, or an invalid value.
    QVariant scalar(const QString &statement, const QVariantList &values = {});

private:
    QTemporaryDir m_dir;
    QString m_connection;
    bool m_valid = false;
};

} // namespace zolb::test
