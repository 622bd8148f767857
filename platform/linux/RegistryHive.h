// One hive database, opened for the length of one registry call (or taken from the
// thread's RegistrySession, which keeps it open across calls). Keys are rows linked to
// their parent (0: the hive's root); a call's reads and writes run in one transaction,
// so concurrent launcher processes see each call whole. Every operation answers a Win32
// result code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Win32Result.h"

struct sqlite3;

namespace platform {

class RegistryHive {
public:
    enum class Mode { Read, Write };

    RegistryHive() = default;
    ~RegistryHive();
    RegistryHive(const RegistryHive&) = delete;
    RegistryHive& operator=(const RegistryHive&) = delete;

    // Opens the database file and begins the call's transaction. A hive that does not
    // exist yet reads as an empty root; Write creates it, and answers
    // ERROR_ACCESS_DENIED when this process may not create it.
    LONG Open(const std::string& path, Mode mode);
    // Write mode on a hive that turned out read-only for this process.
    bool ReadOnly() const { return m_readOnly; }
    LONG Commit();

    bool KeyExists(std::int64_t id);
    // The key at names below parent, or ERROR_FILE_NOT_FOUND.
    LONG FindKey(std::int64_t parent, const std::vector<std::string>& names, std::int64_t* id);
    // Finds the key or creates it with its missing parents (Write mode only).
    LONG CreateKey(std::int64_t parent, const std::vector<std::string>& names, std::int64_t* id,
                   bool* created);
    LONG HasSubkeys(std::int64_t id, bool* has);
    // Removes the key with its values.
    LONG DeleteKey(std::int64_t id);
    LONG SetValue(std::int64_t key, const std::string& name, std::uint32_t type,
                  const std::string& data);
    // ERROR_FILE_NOT_FOUND when the key holds no value of that name.
    LONG GetValue(std::int64_t key, const std::string& name, std::uint32_t* type,
                  std::string* data);

private:
    LONG Connect(const std::string& path, int flags);
    LONG Execute(const char* sql);
    LONG Result(int code) const;
    LONG FindChild(std::int64_t parent, const std::string& name, std::int64_t* id);

    sqlite3* m_db = nullptr;
    bool m_ownsDb = false;  // false while the thread's session keeps m_db
    bool m_readOnly = false;
    bool m_empty = false;
    bool m_inTransaction = false;
};

}  // namespace platform
