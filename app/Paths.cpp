#include "app/Paths.h"

#include "app/LinuxConstants.h"

void MakePath(CString folder, CString fileName, CString& result) {
    if (folder.IsEmpty()) {
        result = fileName;
        return;
    }
    result = folder;
    if (folder[folder.GetLength() - 1] != kv::kPathSeparator) {
        result += kv::kPathSeparator;
    }
    result += fileName;
}

// Linux has no second, shorter spelling of a path.
void ToShortPath(CString path, CString& result) {
    result = path;
}
