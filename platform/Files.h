// Text files, in the shape the settings code expects.
//
// CStdioFile in text mode writes "\n" as CR LF and reads lines split at LF with a CR before
// it dropped. "Shared with nobody" is an exclusive advisory lock (flock): a second process
// that holds the file makes Open fail. A file opened with modeCreate|modeWrite is written to a
// temporary sibling that replaces the file on Close (fsync, rename), so a failed write never
// leaves a truncated file behind; the replacement keeps the old file's mode and owner. A link
// is followed, and the file it names is read or replaced, except in a folder every user may
// write (like /tmp): there a link is never followed and a file of another user is neither read
// nor replaced (Open fails with accessDenied), since either may have been planted. Write and
// Close failures throw CFileException.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/Descriptor.h"
#include "platform/FileException.h"
#include "platform/String.h"
#include "platform/WinTypes.h"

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
    Descriptor m_lock;  // the replaced file, held (and locked when asked) until Close
    UINT m_flags = 0;
    CString m_fileName;
    CString m_tempName;    // non-empty while a replacing write is in progress
    CString m_targetName;  // what the temporary replaces: m_fileName, links resolved outside
                           // a shared folder
};
