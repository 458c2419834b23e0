#include "platform/FileFind.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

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
    std::error_code error;
    std::filesystem::path path = std::filesystem::current_path(error);
    return error ? CString() : CString(std::move(path).string());
}

bool IsWritableByAll(mode_t folderMode) {
    return (folderMode & S_IWOTH) != 0;
}

bool IsSharedFolder(const char* folder) {
    struct stat info {};
    return ::stat(folder, &info) != 0 || IsWritableByAll(info.st_mode);
}

void PushPathNamesInFront(const std::string& path, std::deque<std::string>& names) {
    std::deque<std::string> front;
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        end = end == std::string::npos ? path.size() : end;
        if (end > start) {
            front.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    names.insert(names.begin(), front.begin(), front.end());
}
