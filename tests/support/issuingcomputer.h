#pragma once

// A child process of a test that plays several computers: one computer's program issuing extracts from
// its folder, as "<test> --expedir <ruta> <count>".
#include "document/pdfsigner.h"
#include "issue/extractissuer.h"
#include "store/database.h"
#include "store/serverdatabase.h"
#include "support/sampleissue.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstdio>
#include <optional>

namespace zolb::test {

// Issues count extracts (0: until the process is killed), printing each number once it is stored whole.
// 0 when all were stored, 1 when one was not (its message on stderr), 2 when the store did not open.
inline int issueExtracts(const QString &ruta, int count)
{
    const QString connection = QStringLiteral("computer");
    if (!store::openConfiguredDatabase(ruta, connection).usable())
        return 2;
    {
        QuietSteps steps;
        document::SignerCache signers;
        issue::ExtractIssuer issuer(store::Database(connection), ruta, signers, steps);
        for (int i = 0; count == 0 || i < count; ++i) {
            const issue::IssueResult result = issuer.issue(completeForm());
            if (result.outcome != issue::IssueResult::Outcome::Saved || !result.message.isEmpty()) {
                std::fprintf(stderr, "%s\n", qPrintable(result.message));
                return 1;
            }
            std::printf("%s\n", qPrintable(result.number));
            std::fflush(stdout);
        }
    }
    store::closeDatabase(connection);
    return 0;
}

// The child's exit code when the test was started as an issuing computer; nothing otherwise.
inline std::optional<int> runAsIssuingComputer(int argc, char *argv[])
{
    if (argc != 4 || qstrcmp(argv[1], "--expedir") != 0)
        return std::nullopt;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    return issueExtracts(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toInt());
}

} // namespace zolb::test
