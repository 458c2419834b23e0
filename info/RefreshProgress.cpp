#include "info/RefreshProgress.h"

#include "platform/Isolate.h"

RefreshProgress& CurrentRefresh() {
    static RefreshProgress progress;
    return progress;
}

CString RefreshProgressText(const RefreshProgress& progress) {
    CString text;
    if (!progress.table.IsEmpty()) {
        text.Format("Reading table %s in database %s: %llu rows so far.",
                    Isolated(progress.table).c_str(), Isolated(progress.database).c_str(),
                    static_cast<unsigned long long>(progress.RowsSoFar()));
    } else if (!progress.database.IsEmpty()) {
        text.Format("Reading the tables of database %s.", Isolated(progress.database).c_str());
    } else {
        text = "Reading the server's information.";
    }
    return text;
}
