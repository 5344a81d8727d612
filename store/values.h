#pragma once

#include <QDate>
#include <QString>

namespace zolb::store {

// A whole number behind a zero prefix up to four digits: 7 -> "0007", 1234 -> "1234".
QString fourDigitText(qint64 n);

// Dates typed into masked boxes are "dd/mm/yyyy" text; an invalid or partial text gives a null date.
QDate parseDmy(const QString &text);
bool isValidDmy(const QString &text);
QString toDmy(const QDate &date);

// Calendar dates of the extract table are stored as ISO "yyyy-MM-dd" text.
QString toIsoDate(const QDate &date);
QDate fromIsoDate(const QString &text);

} // namespace zolb::store
