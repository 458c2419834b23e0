// Text files, file errors and file finding, in the shape the settings code expects.
//
// CStdioFile in text mode writes "\n" as CR LF and reads lines split at LF with a CR before
// it dropped. "Shared with nobody" is an exclusive advisory lock (flock): a second process
// that holds the file makes Open fail. A file opened with modeCreate|modeWrite is written to a
// temporary sibling that replaces the file on Close (fsync, rename), so a failed write never
// leaves a truncated file behind. Write and Close failures throw CFileException.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/String.h"
#include "platform/WinTypes.h"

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

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareExclusive = 0x0010,
        modeCreate = 0x1000,
        typeText = 0x4000,
    };
};

class CStdioFile : public CFile {
public:
    CStdioFile() = default;
    ~CStdioFile();  // an unclosed write is abandoned: the old file stays as it was
    CStdioFile(const CStdioFile&) = delete;
    CStdioFile& operator=(const CStdioFile&) = delete;

    // Returns FALSE (and fills *error when given) if the file cannot be opened or locked.
    BOOL Open(const char* fileName, UINT openFlags, CFileException* error = nullptr);
    // The size of the open file in bytes, as it is now; 0 when no file is open.
    std::uint64_t GetLength() const;
    // Reads one line without its line end; FALSE at end of file with nothing read. Throws
    // CFileException when the read itself fails.
    BOOL ReadString(CString& line);
    // Writes text, "\n" becoming CR LF in text mode. Throws CFileException on failure.
    void WriteString(const char* text);
    // Completes the file (for writes: flush, fsync, rename into place). Throws on failure.
    void Close();

private:
    void Abandon() noexcept;
    [[noreturn]] void Fail(int osError);

    std::FILE* m_file = nullptr;
    int m_lockFd = -1;
    UINT m_flags = 0;
    CString m_fileName;
    CString m_tempName;    // non-empty while a replacing write is in progress
    CString m_targetName;  // what the temporary replaces: m_fileName with symlinks resolved
};

// Looks up one exact path (no wildcards are needed here).
class CFileFind {
public:
    BOOL FindFile(const char* fileName);
    BOOL FindNextFile() { return FALSE; }
    void Close() {}
    CString GetFilePath() const { return m_path; }

private:
    CString m_path;
};

// The process's current directory.
CString GetCurrentDirectoryPath();
