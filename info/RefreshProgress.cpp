#include "info/RefreshProgress.h"

RefreshProgress& CurrentRefresh() {
    static RefreshProgress progress;
    return progress;
}

CString RefreshProgressText(const RefreshProgress& progress) {
    CString text;
    if (!progress.table.IsEmpty()) {
        text.Format("Reading table %s in database %s: %llu rows so far. Press Esc to stop.",
                    progress.table.c_str(), progress.database.c_str(),
                    static_cast<unsigned long long>(progress.RowsSoFar()));
    } else if (!progress.database.IsEmpty()) {
        text.Format("Reading the tables of database %s. Press Esc to stop.",
                    progress.database.c_str());
    } else {
        text = "Reading the server's information. Press Esc to stop.";
    }
    return text;
}
