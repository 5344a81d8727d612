#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace zolb::base {

// A table as a spreadsheet opens it on a Spanish-speaking office's computer: UTF-8 with a byte-order mark
// (so accents and Ñ read right), fields separated by ';', lines ended by CR LF. A field holding ';', a quote,
// a line break or blanks at either end is written in quotes, each quote in it doubled.
QByteArray csvDocument(const QList<QStringList> &rows);

// Writes the table whole (a scratch file renamed into place), so a file that was there is never left half
// replaced. False with the reason for the operator.
bool writeCsvFile(const QString &path, const QList<QStringList> &rows, QString *error);

} // namespace zolb::base
