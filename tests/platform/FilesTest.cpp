/*
 * Exercises the file layer on real files: CStdioFile's text translation, locking, replacement and
 * error causes, then CFileFind and GetCurrentDirectoryPath. FilesTest gives each of its tests a
 * scratch folder; the tests put bytes there with WriteFile, act through CStdioFile, and compare
 * what ReadFile and Entries then find. A write takes effect at Close, so content is checked after
 * it, and the folder listing shows whether a temporary file was left behind. Tests that need a
 * full or read-only disk mount a small tmpfs and are skipped where that is not possible.
 */
#include "platform/FileFind.h"
#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScratchFiles.h"
#include "ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// Both flag sets ask for exclusive sharing, so a test must close one CStdioFile before it opens
// the same file through another.
constexpr UINT kRead = CFile::modeRead | CFile::typeText | CFile::shareExclusive;
constexpr UINT kWrite =
    CFile::modeCreate | CFile::modeWrite | CFile::typeText | CFile::shareExclusive;

using kvtest::ReadFile;
using kvtest::WriteFile;

// A set, because directory_iterator gives names in no specified order.
std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Reads until ReadString returns false, then asks once more to check that the end is stable. The
// lines come back without their ends.
std::vector<std::string> ReadLines(const fs::path& path) {
    CStdioFile file;
    EXPECT_TRUE(file.Open(path.c_str(), kRead));
    std::vector<std::string> lines;
    CString line;
    while (file.ReadString(line)) {
        lines.push_back(line.str());
    }
    EXPECT_FALSE(file.ReadString(line)) << "end of file stays the end";
    file.Close();
    return lines;
}

class FilesTest : public testing::Test {
protected:
    // Order matters: members are initialised as declared, and each path is built from the member
    // above it.
    kvtest::ScratchFolder m_scratch{"kv-files"};
    fs::path m_folder{m_scratch.Path()};
    fs::path m_file{m_folder / "MySqlSettings.txt"};
};

TEST_F(FilesTest, TextModeWritesCrLfAndReplacesTheWholeFile) {
    // Longer than the new content, so writing over it without cutting it off would leave a visible
    // remainder.
    WriteFile(m_file, "an older and much longer content\r\nline two\r\nline three\r\n");
    CStdioFile file;
    ASSERT_TRUE(file.Open(m_file.c_str(), kWrite));
    // Each "\n" must become "\r\n". The percent sign and quotes below must pass through unchanged,
    // and "tail" must not gain a line end.
    file.WriteString("/usr/local/mysql/bin/mysqld\n");
    file.WriteString("/opt/100% \"x\"/mysqladmin\n");
    file.WriteString("\n");
    file.WriteString("tail");
    file.Close();

    EXPECT_EQ(ReadFile(m_file),
              "/usr/local/mysql/bin/mysqld\r\n/opt/100% \"x\"/mysqladmin\r\n\r\ntail");
    EXPECT_EQ(Entries(m_folder), std::set<std::string>{"MySqlSettings.txt"});
}

// A line ends at a line feed, and at most one carriage return before it is dropped: "a\r\r\n"
// gives "a\r". Without a line feed the carriage return stays, as in the final "c\r". The line of
// 100000 characters shows that no fixed buffer size cuts or splits a line.
TEST_F(FilesTest, ReadsLinesAtLineFeeds) {
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"line feeds", "a\nb\n", {"a", "b"}},
        {"cr lf", "a\r\nb\r\n", {"a", "b"}},
        {"lone cr kept", "a\rb\r\nc\r", {"a\rb", "c\r"}},
        {"one cr goes with the line end", "a\r\r\n", {"a\r"}},
        {"last line without end", "a\r\nlast", {"a", "last"}},
        {"empty file", "", {}},
        {"empty first line", "\r\nsecond\r\n", {"", "second"}},
        {"blanks kept", "  spaced path  \r\n", {"  spaced path  "}},
        {"long line", std::string(100000, 'x') + "\r\nshort", {std::string(100000, 'x'), "short"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(m_file, c.bytes);
        EXPECT_EQ(ReadLines(m_file), c.lines);
    }
}

TEST_F(FilesTest, SharedWithNobodyKeepsEveryOtherOpenOut) {
    const std::string original = "server\r\nadmin\r\n";
    const struct {
        const char* name;
        UINT first;
        UINT second;
        // What the file holds once the first opener closes. A writer that wrote nothing leaves it
        // empty; a reader leaves it as it was, even if a refused writer tried to open it
        // meanwhile.
        std::string afterFirst;
    } cases[] = {
        {"read, then read", kRead, kRead, original},
        {"read, then write", kRead, kWrite, original},
        {"write, then read", kWrite, kRead, ""},
        {"write, then write", kWrite, kWrite, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed in each round, because the closing open of the round before may have emptied the
        // file.
        WriteFile(m_file, original);
        CStdioFile holder;
        EXPECT_TRUE(holder.Open(m_file.c_str(), c.first));

        CStdioFile other;
        CFileException error;
        // Both opens come from one process, so the lock must hold between two objects. Locks owned
        // by the process as a whole would let the second one in.
        EXPECT_FALSE(other.Open(m_file.c_str(), c.second, &error));
        EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
        EXPECT_EQ(error.m_strFileName, m_file.c_str());

        holder.Close();
        EXPECT_EQ(ReadFile(m_file), c.afterFirst);
        EXPECT_TRUE(other.Open(m_file.c_str(), c.second)) << "free again after Close";
        other.Close();
    }
}

TEST_F(FilesTest, AnUnclosedWriteIsAbandoned) {
    WriteFile(m_file, "old\r\n");
    {
        // The inner scope destroys the file without Close. The destructor must then drop the new
        // content and leave neither a changed file nor a temporary one.
        CStdioFile file;
        ASSERT_TRUE(file.Open(m_file.c_str(), kWrite));
        file.WriteString("new\n");
    }
    EXPECT_EQ(ReadFile(m_file), "old\r\n");
    EXPECT_EQ(Entries(m_folder), std::set<std::string>{"MySqlSettings.txt"});
}

TEST_F(FilesTest, ReplacementKeepsModeAndLinks) {
    // The mask is fixed so that the result does not depend on who runs the test: 0666 without the
    // bits of 027 is 0640.
    const mode_t previousMask = umask(027);
    CStdioFile file;
    ASSERT_TRUE(file.Open(m_file.c_str(), kWrite));
    file.Close();
    EXPECT_EQ(fs::status(m_file).permissions(), fs::perms(0640)) << "a new file follows umask";

    // A mode this umask would not produce, so a replacement that took a new file's mode would be
    // noticed.
    chmod(m_file.c_str(), 0604);
    const fs::path link = m_folder / "link.txt";
    // The link holds the bare file name, which is resolved against the link's own folder.
    fs::create_symlink(m_file.filename(), link);
    ASSERT_TRUE(file.Open(link.c_str(), kWrite));
    file.WriteString("through the link\n");
    file.Close();
    umask(previousMask);

    // Renaming a new file onto the link's own path would have turned the link into a regular file
    // and left the target old.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(m_file), "through the link\r\n");
    EXPECT_EQ(fs::status(m_file).permissions(), fs::perms(0604));
}

TEST_F(FilesTest, OpenFailsForWhatIsNoFile) {
    fs::create_directory(m_folder / "folder");
    // In a folder every user may write, a link is never followed, whoever made it.
    const fs::path shared = m_folder / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all);
    // The target does not exist. Following the link would therefore give fileNotFound when reading
    // and create "target" when writing, which the folder listing below would show.
    fs::create_symlink(m_folder / "target", shared / "link");
    const struct {
        fs::path path;
        UINT flags;
        CFileException::Cause cause;
    } cases[] = {
        {m_folder / "missing", kRead, CFileException::fileNotFound},
        {m_folder / "folder", kRead, CFileException::accessDenied},
        {m_folder / "folder", kWrite, CFileException::accessDenied},
        {m_folder / "no such folder" / "file", kWrite, CFileException::fileNotFound},
        {shared / "link", kRead, CFileException::accessDenied},
        {shared / "link", kWrite, CFileException::accessDenied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CStdioFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(c.path.c_str(), c.flags, &error));
        EXPECT_EQ(error.m_cause, c.cause);
        EXPECT_EQ(error.m_operation, CFileException::opening);
    }
    EXPECT_EQ(Entries(m_folder), (std::set<std::string>{"folder", "shared"}));
    EXPECT_EQ(Entries(shared), std::set<std::string>{"link"});
}

TEST_F(FilesTest, ReadOnlyFolderRefusesTheOpenAndCreatesNothing) {
    // A read-only mount also refuses root, whom permission bits on a folder would not stop.
    if (!m_scratch.MountTmpfs(std::size_t{64} * 1024)) {
        GTEST_SKIP() << "cannot mount a tmpfs to make read-only: " << m_scratch.MountError();
    }
    // Must come before the remount, after which nothing can be written here.
    WriteFile(m_file, "old\r\n");
    ASSERT_TRUE(m_scratch.RemountReadOnly()) << std::strerror(errno);

    CStdioFile file;
    CFileException error;
    // The refusal has to come at Open, before a caller has written anything it believes will be
    // kept.
    EXPECT_FALSE(file.Open(m_file.c_str(), kWrite, &error));
    EXPECT_EQ(error.m_cause, CFileException::accessDenied);
    EXPECT_EQ(ReadFile(m_file), "old\r\n");
    EXPECT_EQ(Entries(m_folder), std::set<std::string>{"MySqlSettings.txt"});
}

TEST_F(FilesTest, FullDiskThrowsAndKeepsTheOldFileWhole) {
    if (!m_scratch.MountTmpfs(std::size_t{64} * 1024)) {
        GTEST_SKIP() << "cannot mount a tiny tmpfs to fill: " << m_scratch.MountError();
    }
    // Fits the tmpfs easily, so the disk fills through the new content and not through this.
    const std::string old = "/usr/local/mysql/bin/mysqld\r\n/usr/local/mysql/bin/mysqladmin\r\n";
    WriteFile(m_file, old);

    CStdioFile file;
    ASSERT_TRUE(file.Open(m_file.c_str(), kWrite));
    const std::string chunk(4096, 'z');
    // Buffering decides whether WriteString or Close meets the full disk, so both stand inside the
    // try. The loop offers 64 times 4096, or 262144 bytes, four times what the mount holds.
    try {
        for (int i = 0; i < 64; ++i) {
            file.WriteString(chunk.c_str());
        }
        file.Close();
        FAIL() << "a megabyte fitted into 64 KiB";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.m_cause, CFileException::diskFull);
        EXPECT_EQ(error.m_nOsError, ENOSPC);
        EXPECT_EQ(error.GetErrorMessage(), "An error occurred while writing to " + m_file.string() +
                                               ": the disk is full (No space left on device).");
    }
    // The old file can survive only if the new bytes went elsewhere until they were complete.
    EXPECT_EQ(ReadFile(m_file), old);
    EXPECT_EQ(Entries(m_folder), std::set<std::string>{"MySqlSettings.txt"});
    file.Close();  // already given up: nothing left to do
}

TEST(CFileExceptionTest, ReportNamesTheFileAndTheCause) {
    // With no operation given, the report says "writing to". A system error of 0 leaves out the
    // bracketed system text, as in the last case.
    const struct {
        CFileException error;
        const char* message;
    } cases[] = {
        {{CFileException::diskFull, ENOSPC, "/home/me/MySqlSettings.txt"},
         "An error occurred while writing to /home/me/MySqlSettings.txt: the disk is full (No "
         "space left on device)."},
        {{CFileException::hardIO, EIO, "/mnt/s.txt", CFileException::reading},
         "An error occurred while reading from /mnt/s.txt: the device reported an input/output "
         "error (Input/output error)."},
        {{CFileException::sharingViolation, 0, "s.txt", CFileException::opening},
         "An error occurred while opening s.txt: the file is in use by another program."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.GetErrorMessage(), c.message);
    }
    EXPECT_EQ(CFileException::OsErrorToCause(EACCES), CFileException::accessDenied);
    // EWOULDBLOCK is what a non-blocking lock attempt reports when another holder has the lock.
    EXPECT_EQ(CFileException::OsErrorToCause(EWOULDBLOCK), CFileException::sharingViolation);
}

TEST_F(FilesTest, FindFileLooksUpTheExactPath) {
    // An empty file is enough: the search concerns the path, not the content.
    WriteFile(m_file, "");
    CFileFind finder;
    EXPECT_TRUE(finder.FindFile(m_file.c_str()));
    EXPECT_EQ(finder.GetFilePath(), m_file.c_str());
    EXPECT_TRUE(finder.FindFile(m_folder.c_str())) << "a folder counts";
    EXPECT_FALSE(finder.FindFile((m_folder / "missing").c_str()));
    EXPECT_FALSE(finder.FindFile((m_folder / "*").c_str())) << "no wildcards";
    EXPECT_FALSE(finder.FindNextFile());
}

TEST_F(FilesTest, CurrentDirectoryBeyondPathMax) {
    // The starting folder is held as a descriptor, so the way back does not depend on any path.
    const int start = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(start, 0);
    ASSERT_EQ(chdir(m_folder.c_str()), 0);
    // 200 characters stay below the usual limit of 255 for one name, while the whole path grows
    // past PATH_MAX.
    const std::string step(200, 'd');
    std::string expected = fs::current_path().string();
    int depth = 0;
    // Goes down by relative names, since a path longer than PATH_MAX cannot be passed to mkdir or
    // chdir. Each level adds 201 characters; with PATH_MAX at 4096, a start of 20 passes 4296
    // after 22 levels, at 4442.
    while (expected.size() <= PATH_MAX + 200 && mkdir(step.c_str(), 0700) == 0 &&
           chdir(step.c_str()) == 0) {
        expected += "/" + step;
        ++depth;
    }
    // Taken at the deepest point but checked after the climb, so that a failure cannot leave the
    // process down there.
    const CString current = GetCurrentDirectoryPath();
    // Climb back out and take the tree down; remove_all cannot handle paths this long.
    for (; depth > 0; --depth) {
        EXPECT_EQ(chdir(".."), 0);
        rmdir(step.c_str());
    }
    EXPECT_EQ(fchdir(start), 0);
    close(start);

    // Shows that the loop really got past the limit; a failed mkdir would have ended it early.
    EXPECT_GT(expected.size(), static_cast<size_t>(PATH_MAX));
    EXPECT_EQ(current.str(), expected);
}

}  // namespace
