#include "store/values.h"

#include <QRegularExpression>

namespace zolb::store {

QString fourDigitText(qint64 n)
{
    QString digits = QString::number(n);
    if (n >= 0 && n < 10)
        return QStringLiteral("000") + digits;
    if (n >= 10 && n < 100)
        return QStringLiteral("00") + digits;
    if (n >= 100 && n < 1000)
        return QStringLiteral("0") + digits;
    return digits;
}

QDate parseDmy(const QString &text)
{
    // Exactly two-digit day and month and a four-digit year, as the mask produces them.
    static const QRegularExpression form(QStringLiteral("^(\\d{2})/(\\d{2})/(\\d{4})$"));
    const auto match = form.match(text.trimmed());
    if (!match.hasMatch())
        return {};
    return QDate(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
}

bool isValidDmy(const QString &text)
{
    return parseDmy(text).isValid();
}

QString toDmy(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString toIsoDate(const QDate &date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

QDate fromIsoDate(const QString &text)
{
    return QDate::fromString(text.left(10), Qt::ISODate);
}

} // namespace zolb::store
