#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/Files.h"

BOOL CFileFind::FindFile(const char* fileName) {
    struct stat info {};
    if (fileName == nullptr || ::stat(fileName, &info) != 0) {
        m_path.Empty();
        return FALSE;
    }
    m_path = fileName;
    return TRUE;
}

CString GetCurrentDirectoryPath() {
    // glibc sizes the buffer itself and also copes with paths beyond PATH_MAX.
    std::unique_ptr<char, decltype(&std::free)> path(::getcwd(nullptr, 0), &std::free);
    return path ? CString(path.get()) : CString();
}
