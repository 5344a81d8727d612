#pragma once

#include <QFile>
#include <QTest>

namespace zolb::test {

// Changes one byte of the binary comment under a PDF's header, as a hand edit would: the page still
// opens and reads as before, so only a hash or a signature can tell.
inline void flipOneByte(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QByteArray head = file.read(64);
    const qsizetype comment = head.indexOf("\n%") + 2;
    QVERIFY2(comment > 2 && uchar(head.at(comment)) >= 0x80, head.constData());
    QVERIFY(file.seek(comment));
    file.write(QByteArray(1, char(head.at(comment) ^ 0x01)));
}

} // namespace zolb::test
