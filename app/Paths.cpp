#include "app/Paths.h"

#include <utility>

#include "app/LinuxConstants.h"

// Built aside, so that `result` may be one of the arguments.
void MakePath(const CString& folder, const CString& fileName, CString& result) {
    if (folder.IsEmpty()) {
        result = fileName;
        return;
    }
    CString joined = folder;
    if (folder[folder.GetLength() - 1] != kv::kPathSeparator) {
        joined += kv::kPathSeparator;
    }
    joined += fileName;
    result = std::move(joined);
}

// Linux has no second, shorter spelling of a path.
void ToShortPath(const CString& path, CString& result) {
    result = path;
}
