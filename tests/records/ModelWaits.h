#pragma once
#include "records/RecordsModel.h"

#include <QTest>

// Waits for the batch on its way to the model; false when it did not come in time.
inline bool BatchArrived(const RecordsModel& model)
{
    return QTest::qWaitFor([&model] { return !model.isLoading(); }, 20'000);
}

// Asks for every batch of the search in turn, as a grid scrolled to its end would.
inline bool FetchAll(RecordsModel& model)
{
    if (!BatchArrived(model))
        return false;
    while (model.canFetchMore()) {
        model.fetchMore();
        if (!BatchArrived(model))
            return false;
    }
    return true;
}
