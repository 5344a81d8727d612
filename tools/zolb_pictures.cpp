// Draws the default pictures of a program folder: zolb-pictures <folder>
#include "base/defaultpictures.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: zolb-pictures <folder>\n");
        return 2;
    }
    QString failed;
    if (!zolb::base::writeDefaultPictures(QString::fromLocal8Bit(argv[1]), &failed)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(failed));
        return 1;
    }
    return 0;
}
