#pragma once

#include "store/database.h"
#include "support/scriptedprompter.h"
#include "ui/session.h"

#include <QTemporaryDir>

namespace zolb::test {

// The verification site of the test installations.
inline const QString kTestHost = QStringLiteral("verifica.transportes-prueba.co");
inline const QString kTestHostWww = QStringLiteral("www.verifica.transportes-prueba.co");

// zolb.ini of an installed program folder: the neutral defaults with a real verification site and the
// office's own contact sets.
bool writeInstalledSettings(const QString &ruta);

// The first column of the first row of a statement on the named connection, or an invalid value.
QVariant scalarOn(const QString &connection, const QString &statement);

// A fresh program folder with its database open, its settings written as an installer leaves
// them, and a session that answers through a script.
// With ZOLB_TEST_BACKEND=postgresql in the environment the folder's zolb.ini points at a new
// database on the test run's own PostgreSQL server instead of the SQLite file.
class TestFolder
{
public:
    enum Option { NoPictures = 0, WithPictures = 1 };
    // parent: where the folder is made; the system's temporary folder when empty.
    explicit TestFolder(Option pictures = NoPictures, const QString &parent = QString());
    ~TestFolder();

    bool isValid() const { return m_valid; }
    static bool onServer();
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

    ui::Session session;
    ScriptedPrompter prompter;

    // Runs a statement with bound values on the test database; fails the test on error.
    bool exec(const QString &statement, const QVariantList &values = {});
    // The first column of the first row, or an invalid value.
    QVariant scalar(const QString &statement, const QVariantList &values = {});

private:
    QTemporaryDir m_dir;
    QString m_connection;
    QString m_serverDatabase;
    bool m_valid = false;
};

} // namespace zolb::test
