// A fresh directory under $TMPDIR (or /tmp) that is removed with everything in it.
#pragma once

#include <string>

namespace kvtest {

class TempDir {
public:
    // The name is prefix.<pid>.XXXXXX, so that leftovers of a killed run can be told from the
    // folders of programs still running.
    explicit TempDir(const std::string& prefix = "korvander-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

}  // namespace kvtest
