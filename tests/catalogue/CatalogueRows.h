#pragma once

#include "catalogue/TDataModule1.h"

#include <QList>

#include <functional>

namespace pelvaro::test {

// The store positions (rowid) of the services for which `pick(rowid, nr)` holds: for tests
// that choose rows by a rule the views' filters cannot write (every third row, and so on).
inline QList<qint64> rowsWhere(catalogue::TDataModule1& module,
                               const std::function<bool(qint64 rowid, int nr)>& pick)
{
    QList<qint64> rows;
    for (const auto& row : module.storeOrder({QStringLiteral("Nr")}))
        if (pick(row.rowid, row.values.at(0).toInt()))
            rows << row.rowid;
    return rows;
}

} // namespace pelvaro::test
