#include "platform/qt/AppTitle.h"

#include <filesystem>
#include <system_error>

CString ExecutableTitle() {
    std::error_code error;
    // A name that is all extension (".hidden") keeps it, as stem() does.
    return CString(std::filesystem::read_symlink("/proc/self/exe", error).stem().string());
}
