// A fresh temporary folder, removed with everything in it when the object goes.
#pragma once

#include <string>

class TempDir {
public:
    // With `inMemory`, on tmpfs when the machine has one, so that the disk sets the pace
    // of no benchmark.
    explicit TempDir(const std::string& prefix = "velkar-test", bool inMemory = false);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};
