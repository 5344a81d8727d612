/*
 * Installs the built program into a temporary prefix once, in initTestCase, and records the hash
 * of every installed file. It then runs the installed binary with an empty HOME and no XDG
 * variables to see where its data folder is made and what it holds. After such runs the staged
 * tree is compared with the recorded one, so the program must never write beside its installed
 * files. A Debian package is built once through cpack and checked for its Depends and with
 * lintian. The last test calls chooseProgramFolder directly to pin the folder choice rules.
 */
#include "base/defaultpictures.h"
#include "base/programfolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <map>

// Installs the built program into a staging folder and starts it as a user would: with an empty home,
// its data goes to the user's data folder and never beside the installed files.
class TestInstall : public QObject
{
    Q_OBJECT

private:
    // The staging root. Everything is installed under its usr folder.
    QTemporaryDir m_stage;
    // Filled only by initTestCase, so the checks that compare against it depend on that slot
    // running first.
    std::map<QString, QByteArray> m_installed; // every installed file and its hash, right after installation
    QTemporaryDir m_packages;
    // Stays empty until cpack succeeds, so a failed build is tried again by the next caller.
    QString m_package; // the Debian package, made once

    // The process gets up to 300 seconds. The exit code is reported as -1 if the process did not
    // exit normally. The output is stdout followed by stderr, not interleaved.
    static QString output(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
    {
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished(300000);
        if (exitCode)
            *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError());
    }

    // "cpack -G DEB" of the build, into a folder of the test's own.
    QString package()
    {
        // The package is reused once made, so both package tests share a single cpack run.
        if (!m_package.isEmpty())
            return m_package;
        int code = -1;
        const QString said = output(QStringLiteral(ZOLB_CPACK_COMMAND),
                                    { QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                                      QStringLiteral(ZOLB_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"),
                                      m_packages.path() },
                                    &code);
        const QStringList made = QDir(m_packages.path()).entryList({ QStringLiteral("*.deb") }, QDir::Files);
        // Exactly one .deb must appear; otherwise cpack's output is logged and the empty path
        // makes the caller fail.
        if (code == 0 && made.size() == 1)
            m_package = QDir(m_packages.path()).filePath(made.first());
        else
            qWarning("cpack: %s", qPrintable(said));
        return m_package;
    }

    // The package names a dependency field lists, without versions, alternatives' bars or architectures.
    static QSet<QString> packageNames(const QString &field)
    {
        QSet<QString> names;
        for (const QString &alternatives : field.split(u','))
            for (const QString &dependency : alternatives.split(u'|'))
                names.insert(dependency.trimmed().section(u' ', 0, 0).section(u':', 0, 0));
        return names;
    }

    // ZOLB_BINDIR and ZOLB_DATADIR are paths relative to the prefix, supplied by the build.
    QString prefix() const { return m_stage.filePath(QStringLiteral("usr")); }
    QString installed(const QString &path) const { return QDir(prefix()).filePath(path); }
    QString program() const { return installed(QStringLiteral(ZOLB_BINDIR "/zolb")); }
    QString pictures() const { return installed(QStringLiteral(ZOLB_DATADIR "/zolb")); }

    // Returns an empty array when the file cannot be read.
    static QByteArray hashOf(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }

    // Maps each path relative to the stage to its SHA-256, or to "dir" for folders. Hidden entries
    // are included, so a dotfile written into the stage is caught. std::map keeps the order
    // stable, so two trees compare as wholes.
    std::map<QString, QByteArray> stagedTree() const
    {
        std::map<QString, QByteArray> tree;
        QDirIterator it(m_stage.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            tree[QDir(m_stage.path()).relativeFilePath(path)] = it.fileInfo().isDir() ? QByteArray("dir") : hashOf(path);
        }
        return tree;
    }

    // An empty home with no XDG folders of the caller's, and no ZOLB_RUTA.
    static QProcessEnvironment userEnvironment(const QString &home)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With every XDG_ variable removed, the user data location falls back to
        // HOME/.local/share, so the default folder lands inside the temporary home.
        for (const QString &name : environment.keys()) {
            if (name.startsWith(QLatin1String("XDG_")))
                environment.remove(name);
        }
        // A ZOLB_RUTA left in the caller's environment would otherwise send the data elsewhere.
        environment.remove(QStringLiteral("ZOLB_RUTA"));
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QDir(home).filePath(QStringLiteral("run")));
        QDir().mkpath(QDir(home).filePath(QStringLiteral("run")));
        // Qt expects the runtime folder to be private to its owner, hence the owner-only
        // permissions.
        QFile::setPermissions(QDir(home).filePath(QStringLiteral("run")), QFileDevice::ReadOwner
                                                                               | QFileDevice::WriteOwner
                                                                               | QFileDevice::ExeOwner);
        // The offscreen platform lets the window start without a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return environment;
    }

    static bool holdsEverything(const QString &folder)
    {
        const QDir dir(folder);
        // The folder counts as ready only when the database, the ini and every default picture
        // exist.
        if (!QFile::exists(dir.filePath(QStringLiteral("zolb.mdb"))) || !QFile::exists(dir.filePath(QStringLiteral("zolb.ini"))))
            return false;
        for (const QString &name : zolb::base::defaultPictureNames()) {
            if (!QFile::exists(dir.filePath(name)))
                return false;
        }
        return true;
    }

    // Starts the installed program with its window, waits until its data folder is complete, then ends it;
    // the database is made in one step, so ending the program then leaves a whole one.
    void startUntilReady(const QProcessEnvironment &environment, const QStringList &arguments, const QString &folder)
    {
        QProcess zolb;
        zolb.setProcessEnvironment(environment);
        zolb.start(program(), arguments);
        QVERIFY2(zolb.waitForStarted(), qPrintable(zolb.errorString()));
        // The wait ends early if the program exits, so a crash is reported at once with its stderr
        // instead of after the whole timeout.
        QTRY_VERIFY_WITH_TIMEOUT(holdsEverything(folder) || zolb.state() != QProcess::Running, 20000);
        QVERIFY2(zolb.state() == QProcess::Running, zolb.readAllStandardError().constData());
        QVERIFY(holdsEverything(folder));
        zolb.terminate();
        QVERIFY(zolb.waitForFinished(10000));
    }

    void checkDataFolder(const QString &folder)
    {
        const QDir dir(folder);
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("pdf"))).isDir());
        for (const QString &name : zolb::base::defaultPictureNames())
            QVERIFY2(hashOf(dir.filePath(name)) == hashOf(QDir(pictures()).filePath(name)), qPrintable(name));
        {
            // The .mdb file is opened with the SQLite driver. The block ends the connection's
            // users before removeDatabase, which Qt needs to drop the connection cleanly.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(dir.filePath(QStringLiteral("zolb.mdb")));
            QVERIFY(db.open());
            QSqlQuery query(db);
            // A new database starts its cextracto counter at 0000.
            QVERIFY(query.exec(QStringLiteral("SELECT consecutivo FROM cextracto")) && query.next());
            QCOMPARE(query.value(0).toString(), QStringLiteral("0000"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        // Whatever the program did, the installed tree must be unchanged.
        QCOMPARE(stagedTree(), m_installed);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_stage.isValid());
        QProcess install;
        // Merged channels put cmake's whole output into the failure message.
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(ZOLB_CMAKE_COMMAND),
                      { QStringLiteral("--install"), QStringLiteral(ZOLB_BUILD_DIR), QStringLiteral("--prefix"), prefix() });
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitCode() == 0, install.readAll().constData());
        // This snapshot is the baseline that every later stagedTree() comparison uses.
        m_installed = stagedTree();
    }

    void installedLayout()
    {
        // Both the program and zolb-migrar must be installed and executable.
        QVERIFY(QFileInfo(program()).isExecutable());
        QVERIFY(QFileInfo(installed(QStringLiteral(ZOLB_BINDIR "/zolb-migrar"))).isExecutable());
        // Every default picture is installed and is not empty.
        for (const QString &name : zolb::base::defaultPictureNames())
            QVERIFY2(QFileInfo(QDir(pictures()).filePath(name)).size() > 0, qPrintable(name));
        QVERIFY(QFile::exists(installed(QStringLiteral(ZOLB_DATADIR "/icons/hicolor/scalable/apps/zolb.svg"))));
    }

    void desktopEntryIsValid()
    {
        const QString entry = installed(QStringLiteral(ZOLB_DATADIR "/applications/zolb.desktop"));
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        // The launcher starts the installed program and shows the installed icon.
        QVERIFY(lines.contains(QStringLiteral("Exec=zolb")));
        QVERIFY(lines.contains(QStringLiteral("Icon=zolb")));
        // Lines are compared whole, so trailing spaces or different values fail.
        QVERIFY(lines.contains(QStringLiteral("Categories=Office;")));

        const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        QVERIFY2(!validator.isEmpty(), "desktop-file-validate is missing: install the Debian package desktop-file-utils");
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(validator, { entry });
        QVERIFY(validate.waitForFinished());
        const QByteArray said = validate.readAll();
        // Any output from the validator fails the test, warnings included, even when its exit code
        // is 0.
        QVERIFY2(validate.exitCode() == 0 && said.trimmed().isEmpty(), said.constData());
    }

    void firstStartMakesTheUserDataFolder()
    {
        QTemporaryDir home;
        // With no option and no ZOLB_RUTA, the data goes to HOME/.local/share/zolb.
        const QString folder = home.filePath(QStringLiteral(".local/share/zolb"));
        startUntilReady(userEnvironment(home.path()), {}, folder);
        checkDataFolder(folder);
    }

    void officePicturesAreKept()
    {
        QTemporaryDir home;
        const QString folder = home.filePath(QStringLiteral(".local/share/zolb"));
        // Two of the office's own pictures are placed first, one of them in the fuentes subfolder.
        QVERIFY(QDir().mkpath(QDir(folder).filePath(QStringLiteral("fuentes"))));
        const QByteArray own("the office's own picture");
        for (const QString name : { QStringLiteral("fondo1.jpg"), QStringLiteral("fuentes/salir.ico") }) {
            QFile file(QDir(folder).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(own);
        }
        startUntilReady(userEnvironment(home.path()), {}, folder);
        QFile background(QDir(folder).filePath(QStringLiteral("fondo1.jpg")));
        QVERIFY(background.open(QIODevice::ReadOnly));
        // Pictures that already exist are left untouched. A missing one, like logo.jpg, is copied
        // from the installed set.
        QCOMPARE(background.readAll(), own);
        QFile icon(QDir(folder).filePath(QStringLiteral("fuentes/salir.ico")));
        QVERIFY(icon.open(QIODevice::ReadOnly));
        QCOMPARE(icon.readAll(), own);
        QCOMPARE(hashOf(QDir(folder).filePath(QStringLiteral("logo.jpg"))),
                 hashOf(QDir(pictures()).filePath(QStringLiteral("logo.jpg"))));
        // A copied picture is the user's to replace.
        QVERIFY(QFileInfo(QDir(folder).filePath(QStringLiteral("logo.jpg"))).permissions() & QFileDevice::WriteOwner);
    }

    void anotherFolder_data()
    {
        QTest::addColumn<QString>("way");
        // The three ways to name the folder: --ruta followed by a separate argument,
        // --ruta=FOLDER, and the ZOLB_RUTA environment variable.
        QTest::newRow("--ruta CARPETA") << QStringLiteral("argument");
        QTest::newRow("--ruta=CARPETA") << QStringLiteral("joined");
        QTest::newRow("ZOLB_RUTA") << QStringLiteral("environment");
    }

    void anotherFolder()
    {
        QFETCH(QString, way);
        QTemporaryDir home;
        QTemporaryDir other;
        const QString folder = other.filePath(QStringLiteral("oficina"));
        QProcessEnvironment environment = userEnvironment(home.path());
        QStringList arguments;
        if (way == QLatin1String("argument"))
            arguments = { QStringLiteral("--ruta"), folder };
        else if (way == QLatin1String("joined"))
            arguments = { QStringLiteral("--ruta=") + folder };
        else
            environment.insert(QStringLiteral("ZOLB_RUTA"), folder);
        startUntilReady(environment, arguments, folder);
        checkDataFolder(folder);
        // A named folder also means the default folder under HOME is never created.
        QVERIFY(!QFile::exists(home.filePath(QStringLiteral(".local/share/zolb"))));
    }

    // The archive check reads the same folder as the window.
    void archiveCheckUsesTheSameFolder_data()
    {
        QTest::addColumn<bool>("named");
        QTest::newRow("user's data folder") << false;
        QTest::newRow("--ruta") << true;
    }

    void archiveCheckUsesTheSameFolder()
    {
        QFETCH(bool, named);
        QTemporaryDir home;
        QTemporaryDir other;
        // The check runs without the window, either on the default folder or on one named with
        // --ruta.
        const QString folder = named ? other.filePath(QStringLiteral("oficina")) : home.filePath(QStringLiteral(".local/share/zolb"));
        QStringList arguments { QStringLiteral("--verificar") };
        if (named)
            arguments << QStringLiteral("--ruta") << folder;
        QProcess check;
        check.setProcessEnvironment(userEnvironment(home.path()));
        check.start(program(), arguments);
        QVERIFY(check.waitForFinished(60000));
        // A fresh folder still names the example verification site, and the check says which file to edit.
        QCOMPARE(check.exitCode(), 2);
        const QString ini = QDir(folder).filePath(QStringLiteral("zolb.ini"));
        QVERIFY2(QString::fromUtf8(check.readAllStandardOutput()).contains(ini), qPrintable(ini));
        QVERIFY(QFile::exists(ini));
        QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("fondo1.jpg"))));
        QCOMPARE(stagedTree(), m_installed);
    }

    void unusableFolderIsRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("no folder after --ruta") << QStringList { QStringLiteral("--ruta") }
                                                << QStringLiteral("Falta la carpeta de datos después de --ruta");
        QTest::newRow("a file in the way") << QStringList { QStringLiteral("--ruta"), QStringLiteral("FILE/zolb") }
                                           << QStringLiteral("No se pudo crear la carpeta de datos");
    }

    void unusableFolderIsRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QTemporaryDir home;
        // An ordinary file named archivo stands where a folder would be needed, so FILE/zolb
        // cannot be created.
        const QString file = home.filePath(QStringLiteral("archivo"));
        {
            QFile blocker(file);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        // FILE is replaced by the real path of the blocking file before the program is run.
        arguments.replaceInStrings(QStringLiteral("FILE"), file);
        QProcess check;
        check.setProcessEnvironment(userEnvironment(home.path()));
        check.start(program(), QStringList { QStringLiteral("--verificar") } + arguments);
        QVERIFY(check.waitForFinished(60000));
        // Both bad arguments end with exit code 2 and a message on stderr, and no default folder
        // is made in their place.
        QCOMPARE(check.exitCode(), 2);
        const QString said = QString::fromUtf8(check.readAllStandardError());
        QVERIFY2(said.contains(message), qPrintable(said));
        QVERIFY(!QFile::exists(home.filePath(QStringLiteral(".local/share/zolb"))));
    }

    // dpkg-shlibdeps sees only the libraries a program links; each one the program opens on first use
    // (by its soname, a string of its own inside the program) is named in the package's Depends.
    void packageDependsOnEveryLibraryOpenedOnFirstUse()
    {
        const QString deb = package();
        QVERIFY2(!deb.isEmpty(), "cpack made no package");
        const QSet<QString> depends = packageNames(output(QStringLiteral("dpkg-deb"),
                                                          { QStringLiteral("-f"), deb, QStringLiteral("Depends") }));
        QTemporaryDir tree;
        int code = -1;
        output(QStringLiteral("dpkg-deb"), { QStringLiteral("-x"), deb, tree.path() }, &code);
        QCOMPARE(code, 0);
        const QString program = tree.filePath(QStringLiteral("usr/bin/zolb"));
        // readelf -p dumps each string in .rodata as "[ offset]  text". The pattern keeps the
        // strings that look like versioned sonames, such as libfoo.so.1.
        const QString strings = output(QStringLiteral("readelf"), { QStringLiteral("-p"), QStringLiteral(".rodata"), program });
        static const QRegularExpression soname(QStringLiteral("^\\s*\\[\\s*[0-9a-f]+\\]\\s+(lib[A-Za-z0-9_.+-]+\\.so(\\.[0-9]+)+)$"),
                                               QRegularExpression::MultilineOption);
        QStringList opened;
        for (auto it = soname.globalMatch(strings); it.hasNext();)
            opened.append(it.next().captured(1));
#ifdef ZOLB_LAZY_LIBRARIES
        QVERIFY2(opened.size() >= 7, qPrintable(opened.join(u' ')));
#endif
        for (const QString &library : opened) {
            // Which installed package ships it, wherever it lies.
            const QString owners = output(QStringLiteral("dpkg-query"), { QStringLiteral("-S"), QStringLiteral("*/") + library });
            QSet<QString> shipping;
            for (const QString &line : owners.split(u'\n', Qt::SkipEmptyParts)) {
                if (line.contains(QStringLiteral(": /")))
                    shipping.unite(packageNames(line.section(QStringLiteral(": /"), 0, 0)));
            }
            QVERIFY2(!shipping.isEmpty(), qPrintable(library + QStringLiteral(": ") + owners));
            // It is enough that one package shipping the library appears in Depends.
            QVERIFY2(shipping.intersects(depends),
                     qPrintable(QStringLiteral("%1 (%2) missing from Depends: %3")
                                    .arg(library, QStringList(shipping.values()).join(u' '),
                                         QStringList(depends.values()).join(QStringLiteral(", ")))));
        }
    }

    // Debian's own checker finds no error in the package (its copyright file and changelog included).
    void packagePassesLintian()
    {
        const QString lintian = QStandardPaths::findExecutable(QStringLiteral("lintian"));
        QVERIFY2(!lintian.isEmpty(), "lintian is missing: install the Debian package lintian");
        const QString deb = package();
        QVERIFY2(!deb.isEmpty(), "cpack made no package");
        int code = -1;
        // --fail-on error makes lintian's exit code reflect errors only.
        const QString said = output(lintian, { QStringLiteral("--fail-on"), QStringLiteral("error"), deb }, &code);
        QVERIFY2(code == 0, qPrintable(said));
        // The separate search for "E: " lines catches an error even if the exit code does not
        // report it.
        QVERIFY2(!said.contains(QRegularExpression(QStringLiteral("^E: "), QRegularExpression::MultilineOption)),
                 qPrintable(said));
    }

    // Run from the build folder, the program keeps its data beside itself as it always did.
    void folderChoice_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("seeded");
        // The layout column says where a fondo1.jpg mark sits in a temporary tree whose bin folder
        // plays the program's folder. A mark inside bin means a build folder, so data stays beside
        // the program and nothing is seeded. A mark in share/zolb, beside bin's parent, means an
        // installed program, so data goes to the user data folder and is seeded with the default
        // pictures.
        QTest::newRow("build folder") << QStringLiteral("bin/fondo1.jpg") << QStringList() << QStringLiteral("EXE") << false;
        QTest::newRow("installed") << QStringLiteral("share/zolb/fondo1.jpg") << QStringList() << QStringLiteral("DATA") << true;
        // --ruta takes precedence in both layouts, as a separate argument or joined with '='.
        QTest::newRow("installed, --ruta") << QStringLiteral("share/zolb/fondo1.jpg")
                                           << QStringList { QStringLiteral("--ruta"), QStringLiteral("/srv/zolb") }
                                           << QStringLiteral("/srv/zolb") << true;
        QTest::newRow("build folder, --ruta") << QStringLiteral("bin/fondo1.jpg")
                                              << QStringList { QStringLiteral("--ruta=/srv/zolb") }
                                              << QStringLiteral("/srv/zolb") << false;
        // With no pictures anywhere, the build folder is used and nothing is seeded.
        QTest::newRow("no pictures anywhere") << QString() << QStringList() << QStringLiteral("EXE") << false;
    }

    void folderChoice()
    {
        QFETCH(QString, layout);
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        QFETCH(bool, seeded);
        QTemporaryDir tree;
        QVERIFY(QDir().mkpath(tree.filePath(QStringLiteral("bin"))));
        if (!layout.isEmpty()) {
            QVERIFY(QDir().mkpath(QFileInfo(tree.filePath(layout)).absolutePath()));
            QFile mark(tree.filePath(layout));
            QVERIFY(mark.open(QIODevice::WriteOnly));
        }
        // The caller's ZOLB_RUTA is set aside so that it cannot steer the choice, and it is put
        // back afterwards.
        const QByteArray saved = qgetenv("ZOLB_RUTA");
        qunsetenv("ZOLB_RUTA");
        const zolb::base::ProgramFolderChoice choice =
            zolb::base::chooseProgramFolder(QStringList { QStringLiteral("zolb") } + arguments, tree.filePath(QStringLiteral("bin")));
        if (!saved.isNull())
            qputenv("ZOLB_RUTA", saved);
        // EXE and DATA in the expected column are replaced by the real folders only now, because
        // they depend on the temporary tree and the user's data location.
        expected.replace(QStringLiteral("EXE"), tree.filePath(QStringLiteral("bin")));
        expected.replace(QStringLiteral("DATA"),
                         QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("zolb")));
        QCOMPARE(choice.ruta, expected);
        QCOMPARE(!choice.defaultPictures.isEmpty(), seeded);
        QVERIFY(choice.error.isEmpty());
        // withoutFolderOption strips --ruta and its value in either form and keeps all other
        // arguments in order.
        QCOMPARE(zolb::base::withoutFolderOption(QStringList { QStringLiteral("zolb"), QStringLiteral("--verificar") } + arguments),
                 QStringList({ QStringLiteral("zolb"), QStringLiteral("--verificar") }));
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
