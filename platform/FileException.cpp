#include "platform/FileException.h"

#include <cerrno>
#include <cstring>

CFileException::Cause CFileException::OsErrorToCause(int osError) {
    switch (osError) {
        case 0:
            return none;
        case ENOENT:
            return fileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return badPath;
        case EMFILE:
        case ENFILE:
            return tooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return accessDenied;
        case EBADF:
            return invalidFile;
        case EMLINK:
            return directoryFull;
        case ESPIPE:
            return badSeek;
        case EIO:
            return hardIO;
        case EWOULDBLOCK:
        case EBUSY:
        case ETXTBSY:
            return sharingViolation;
        case ENOLCK:
            return lockViolation;
        case ENOSPC:
        case EDQUOT:
            return diskFull;
        default:
            return genericException;
    }
}

namespace {

const char* CauseInWords(CFileException::Cause cause) {
    switch (cause) {
        case CFileException::none:
            return "no error was reported";
        case CFileException::fileNotFound:
            return "the file was not found";
        case CFileException::badPath:
            return "the path is not valid";
        case CFileException::tooManyOpenFiles:
            return "too many files are open";
        case CFileException::accessDenied:
            return "access was denied";
        case CFileException::invalidFile:
            return "the file is not open";
        case CFileException::removeCurrentDir:
            return "the current folder cannot be removed";
        case CFileException::directoryFull:
            return "the folder is full";
        case CFileException::badSeek:
            return "the file position is not valid";
        case CFileException::hardIO:
            return "the device reported an input/output error";
        case CFileException::sharingViolation:
            return "the file is in use by another program";
        case CFileException::lockViolation:
            return "the file could not be locked";
        case CFileException::diskFull:
            return "the disk is full";
        case CFileException::endOfFile:
            return "the end of the file came too early";
        case CFileException::genericException:
            break;
    }
    return "the operation failed";
}

const char* OperationInWords(CFileException::Operation operation) {
    switch (operation) {
        case CFileException::opening:
            return "opening";
        case CFileException::reading:
            return "reading from";
        case CFileException::writing:
            break;
    }
    return "writing to";
}

}  // namespace

CString CFileException::GetErrorMessage() const {
    CString message;
    message.Format("An error occurred while %s %s: %s", OperationInWords(m_operation),
                   m_strFileName.c_str(), CauseInWords(m_cause));
    if (m_nOsError != 0) {
        char buffer[256];
        message += " (";
        message += strerror_r(m_nOsError, buffer, sizeof buffer);
        message += ")";
    }
    message += ".";
    return message;
}
