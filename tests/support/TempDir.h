// A fresh temporary folder, removed with everything in it when the object goes.
#pragma once

#include <string>

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "velkar-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};
