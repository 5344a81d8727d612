#pragma once

#include "app/session.h"
#include "store/database.h"

#include <QString>

namespace zolb::bench {

// A program folder with a synthetic database, built once per run:
// 100,000 contracting parties, vehicles and drivers, and 1,000,000 stored extracts.
struct SyntheticDatabase {
    QString ruta;
    store::Database database;
    int references = 0;
    int extracts = 0;
};

const SyntheticDatabase &syntheticDatabase();

// A session of the program on the synthetic database, answered by the given prompter.
Session syntheticSession(Prompter &prompter);

// Names, plates and ids the synthetic rows use, so benchmarks can look them up.
QString syntheticName(int i);
QString syntheticPlate(int i);
QString syntheticId(int i);
QString syntheticExtractNumber(int i);

} // namespace zolb::bench
