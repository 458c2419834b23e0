// A file error of the layer: what failed (the cause, the errno behind it, the file) and the
// platform's standard report of it. The layer's command dispatch shows that report in a box.
#pragma once

#include <utility>

#include "platform/String.h"

class CFileException {
public:
    enum Cause {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    // What was being done when the error struck; it words the report.
    enum Operation { opening, reading, writing };

    CFileException() = default;
    CFileException(Cause cause, int osError, CString fileName, Operation operation = writing)
        : m_cause(cause),
          m_nOsError(osError),
          m_strFileName(std::move(fileName)),
          m_operation(operation) {}

    static Cause OsErrorToCause(int osError);

    // The platform's standard report, e.g. "An error occurred while writing to
    // /home/me/MySqlSettings.txt: the disk is full (No space left on device)."
    CString GetErrorMessage() const;

    Cause m_cause = none;
    int m_nOsError = 0;  // the errno behind the failure, 0 when there was none
    CString m_strFileName;
    Operation m_operation = writing;
};
