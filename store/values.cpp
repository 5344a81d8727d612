#include "store/values.h"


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

namespace {

// The number written by count ASCII digits from position at, or -1 when one is not a digit.
int digitsAt(QStringView text, qsizetype at, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text.at(at + i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

QDate parseDmy(const QString &text)
{
    // Exactly two-digit day and month and a four-digit year, as the mask produces them. Read by hand: lists
    // of thousands of papers read their dates here.
    const QStringView form = QStringView(text).trimmed();
    if (form.size() != 10 || form.at(2) != u'/' || form.at(5) != u'/')
        return {};
    const int day = digitsAt(form, 0, 2), month = digitsAt(form, 3, 2), year = digitsAt(form, 6, 4);
    if (day < 0 || month < 0 || year < 0)
        return {};
    return QDate(year, month, day);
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
    const QStringView form = QStringView(text).left(10);
    if (form.size() == 10 && form.at(4) == u'-' && form.at(7) == u'-') {
        const int year = digitsAt(form, 0, 4), month = digitsAt(form, 5, 2), day = digitsAt(form, 8, 2);
        if (year >= 0 && month >= 0 && day >= 0)
            return QDate(year, month, day);
    }
    return QDate::fromString(text.left(10), Qt::ISODate);
}

} // namespace zolb::store
