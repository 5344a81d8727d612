#include "document/extractpage.h"
#include "document/pdfprinter.h"
#include "document/picturecache.h"
#include "support/samplepage.h"

#include <poppler-qt6.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>

using namespace zolb;
using namespace zolb::document;

namespace {

// A plain-coloured JPEG of w × h pixels at path.
bool writeJpeg(const QString &path, const QColor &colour, int w = 900, int h = 600)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, "JPEG", 95);
}

// The colour of the issue page's logo.jpg (45 × 30 mm at 155, 20) as poppler shows it.
QColor logoColour(const QString &pdf)
{
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(pdf);
    if (!document || document->numPages() != 1)
        return {};
    constexpr double dpi = 72;
    const QImage page = document->page(0)->renderToImage(dpi, dpi);
    const auto dots = [](double mm) { return qRound(mm / 25.4 * dpi); };
    return page.pixelColor(dots(155 + 22.5), dots(20 + 15));
}

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 && qAbs(a.blue() - b.blue()) < 40;
}

} // namespace

class TstPictureCache : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    base::InstallationSettings m_settings = test::sampleSettings();

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // One issue-time document of the sample page into pdf/<number>.pdf; its file, or empty.
    QString issue(QString *error = nullptr)
    {
        const document::datos_extracto datos = test::samplePage();
        document::PdfPrinter device(m_dir.path(), [&] { return datos.nzolb; });
        const document::ExtractPageResult result = document::drawExtractPage(device, datos, document::PageKind::IssueTime, m_dir.path(), m_settings);
        if (!result.ok || !device.endDocument()) {
            if (error)
                *error = result.error.isEmpty() ? device.errorString() : result.error;
            return {};
        }
        return device.lastFile();
    }

private slots:
    void init()
    {
        document::PictureCache::shared().clear();
        QVERIFY(base::writeDefaultPictures(m_dir.path()));
        QVERIFY(writeJpeg(path(QStringLiteral("logo.jpg")), Qt::red));
    }

    void unchangedPicturesAreDecodedOnce()
    {
        QVERIFY(!issue().isEmpty());
        const int decodes = document::PictureCache::shared().decodes();
        QVERIFY(decodes >= 4); // the logos and the signature
        QVERIFY(!issue().isEmpty());
        QVERIFY(!issue().isEmpty());
        QCOMPARE(document::PictureCache::shared().decodes(), decodes);
    }

    // Every way an office may put a new logo in place, each right after a document: the next
    // document shows the new one.
    void replacedPictureShowsInTheNextDocument_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("copied over, same inode") << "overwrite";
        QTest::newRow("copied over, same size and modification time") << "sametimes";
        QTest::newRow("renamed onto it") << "rename";
    }
    void replacedPictureShowsInTheNextDocument()
    {
        QFETCH(QString, how);
        const QString logo = path(QStringLiteral("logo.jpg"));
        const QString first = issue();
        QVERIFY(!first.isEmpty());
        QVERIFY(near(logoColour(first), Qt::red));

        const QString fresh = path(QStringLiteral("nuevo.jpg"));
        QVERIFY(writeJpeg(fresh, Qt::blue));
        QFile newBytes(fresh);
        QVERIFY(newBytes.open(QIODevice::ReadOnly));
        QByteArray bytes = newBytes.readAll();
        newBytes.close();
        struct stat before{};
        QCOMPARE(::stat(QFile::encodeName(logo).constData(), &before), 0);
        if (how == QLatin1String("rename")) {
            QVERIFY(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(logo).constData()) == 0);
        } else {
            if (how == QLatin1String("sametimes")) {
                // Bytes behind a JPEG's end mark are ignored: the new file is made as long as the old.
                QVERIFY(bytes.size() <= before.st_size);
                bytes.append(QByteArray(before.st_size - bytes.size(), '\0'));
            }
            QFile out(logo);
            QVERIFY(out.open(QIODevice::WriteOnly)); // truncates in place: the inode stays
            QCOMPARE(out.write(bytes), bytes.size());
            out.close();
            if (how == QLatin1String("sametimes")) {
                const timespec times[2] = { before.st_atim, before.st_mtim };
                QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(logo).constData(), times, 0), 0);
                struct stat after{};
                QCOMPARE(::stat(QFile::encodeName(logo).constData(), &after), 0);
                QCOMPARE(after.st_ino, before.st_ino);
                QCOMPARE(after.st_size, before.st_size);
                QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
            }
        }

        const QString second = issue();
        QVERIFY(!second.isEmpty());
        QVERIFY2(near(logoColour(second), Qt::blue), qPrintable(logoColour(second).name()));
    }

    // A picture that went away or stopped being one fails the document as before it was kept.
    void missingOrBrokenPictureFailsTheDocument_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::newRow("removed") << true;
        QTest::newRow("not a picture any more") << false;
    }
    void missingOrBrokenPictureFailsTheDocument()
    {
        QFETCH(bool, remove);
        QVERIFY(!issue().isEmpty());
        const QString logo = path(QStringLiteral("logo.jpg"));
        if (remove) {
            QVERIFY(QFile::remove(logo));
        } else {
            QFile out(logo);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("no es una imagen");
        }
        QString error;
        QVERIFY(issue(&error).isEmpty());
        QVERIFY2(error.contains(QStringLiteral("No se pudo cargar la imagen")) && error.contains(QStringLiteral("logo.jpg")),
                 qPrintable(error));

        // Put back, it is drawn again.
        QVERIFY(writeJpeg(logo, Qt::red));
        const QString again = issue();
        QVERIFY(!again.isEmpty());
        QVERIFY(near(logoColour(again), Qt::red));
    }

    // Pictures are kept at the size they are drawn at, never enlarged beyond the file's own.
    void pictureSizes_data()
    {
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("given");
        QTest::newRow("smaller") << QSize(354, 236) << QSize(354, 236);
        QTest::newRow("stretched") << QSize(300, 300) << QSize(300, 300);
        QTest::newRow("larger than the file") << QSize(2000, 1500) << QSize(900, 600);
        QTest::newRow("wider only") << QSize(1200, 300) << QSize(900, 300);
        QTest::newRow("as decoded") << QSize() << QSize(900, 600);
    }
    void pictureSizes()
    {
        QFETCH(QSize, asked);
        QFETCH(QSize, given);
        const QImage picture = document::PictureCache::shared().picture(path(QStringLiteral("logo.jpg")), asked);
        QCOMPARE(picture.size(), given);
        QVERIFY(near(picture.pixelColor(picture.width() / 2, picture.height() / 2), Qt::red));
        // The same size twice is the same picture: a PDF embeds it once.
        QCOMPARE(document::PictureCache::shared().picture(path(QStringLiteral("logo.jpg")), asked).cacheKey(), picture.cacheKey());
    }

    // Pages drawn from several threads share the pictures while one of them is being replaced.
    void sharedBetweenThreads()
    {
        const QString logo = path(QStringLiteral("logo.jpg"));
        const QString blue = path(QStringLiteral("azul.jpg"));
        const QString red = path(QStringLiteral("rojo.jpg"));
        QVERIFY(writeJpeg(blue, Qt::blue, 400, 300));
        QVERIFY(writeJpeg(red, Qt::red, 400, 300));
        std::atomic<int> wrong = 0;
        std::atomic<bool> stop = false;
        QList<QThread *> readers;
        for (int t = 0; t < 3; ++t) {
            readers.append(QThread::create([&] {
                while (!stop) {
                    // Between a removal and a rename the file may be missing: a null picture then.
                    const QImage picture = document::PictureCache::shared().picture(logo, QSize(200, 150));
                    if (picture.isNull())
                        continue;
                    const QColor c = picture.pixelColor(100, 75);
                    if (picture.size() != QSize(200, 150) || !(near(c, Qt::red) || near(c, Qt::blue)))
                        ++wrong;
                }
            }));
            readers.last()->start();
        }
        for (int k = 0; k < 40; ++k) {
            QFile::remove(logo + QStringLiteral(".tmp"));
            QVERIFY(QFile::copy(k % 2 ? blue : red, logo + QStringLiteral(".tmp")));
            QVERIFY(::rename(QFile::encodeName(logo + QStringLiteral(".tmp")).constData(),
                             QFile::encodeName(logo).constData()) == 0);
            QThread::msleep(2);
        }
        stop = true;
        for (QThread *reader : readers) {
            QVERIFY(reader->wait(10000));
            delete reader;
        }
        QCOMPARE(wrong.load(), 0);
        // The last copy was the blue one.
        QVERIFY(near(document::PictureCache::shared().picture(logo, QSize(200, 150)).pixelColor(100, 75), Qt::blue));
    }
};

QTEST_MAIN(TstPictureCache)
#include "tst_picturecache.moc"
