#pragma once

#include "document/pagedevice.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zolb::document {

// A list the office prints (the papers that lapse, the book of extracts): a title and a few lines under it
// on every page, a table with its column captions, as many pages as its rows take, each numbered.
struct ListColumn {
    QString caption;
    double width = 20; // mm
    bool alignRight = false;
};

struct ListDocument {
    QString title;
    QStringList heading; // under the title: who, which span, which filter, when printed
    QList<ListColumn> columns;
    // A row with one cell only is a line across the table (a day's total), set off by a rule above it.
    QList<QStringList> rows;
    QStringList closing; // after the table
};

struct ListPageResult {
    bool ok = false;
    int pages = 0;
};

// Draws the list as one document on the device (the caller ends it). A text wider than its column is cut
// short, never drawn over the next one. Fails as the device does (errorString() says why).
ListPageResult drawList(PageDevice &device, const ListDocument &list, PaperSize paper = PaperSize::Letter);

// How many characters of a text fit a width at a size, as the list cuts them.
int charactersFitting(double widthMm, double points);

} // namespace zolb::document
