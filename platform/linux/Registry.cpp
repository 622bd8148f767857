/*
 * Emulates part of the Windows registry API on hive files. A handle records its hive, key id,
 * access rights and file path, and every call opens the hive afresh, works on it and commits
 * before returning. The two predefined roots resolve their file on each use through
 * SetRegistryHivePaths or the defaults, while an opened key keeps the path it was opened with.
 * Each public call also passes its result to SetLastError.
 */
#include "platform/Registry.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/UserFolders.h"
#include "platform/linux/RegistryHive.h"

namespace platform {

enum class Hive { CurrentUser, LocalMachine };

struct RegistryKey {
    Hive hive;
    std::int64_t id;  // 0: the hive's root
    DWORD access;
    bool predefined;
    std::string hivePath;  // empty for the predefined roots: they follow SetRegistryHivePaths
};

namespace {

// The predefined roots are static and are never deleted by RegCloseKey.
RegistryKey g_currentUserRoot{Hive::CurrentUser, 0, KEY_ALL_ACCESS, true, {}};
RegistryKey g_localMachineRoot{Hive::LocalMachine, 0, KEY_ALL_ACCESS, true, {}};

// Rights that change a key or its values.
constexpr DWORD kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | 0x00010000 /* DELETE */ |
                               0x00040000 /* WRITE_DAC */ | 0x00080000 /* WRITE_OWNER */;
// Each name in a key path may be at most 255 characters long.
constexpr std::size_t kMaxKeyNameLength = 255;

std::mutex g_hivePathsMutex;
std::string g_currentUserPath;
std::string g_localMachinePath;

// Empty when the user has no known home: the hive then cannot be opened.
std::string DefaultCurrentUserPath() {
    const std::string data = XdgBaseFolder("XDG_DATA_HOME", "/.local/share");
    // The suffix is appended only when the base folder is known, so an empty result stays empty
    // instead of becoming a relative path.
    return data.empty() ? data : data + "/velkar/registry/HKCU.sqlite";
}

std::string HivePath(const RegistryKey& key) {
    if (!key.predefined) {
        return key.hivePath;
    }
    // The lock guards against SetRegistryHivePaths changing the paths at the same time.
    std::lock_guard lock(g_hivePathsMutex);
    if (key.hive == Hive::CurrentUser) {
        return g_currentUserPath.empty() ? DefaultCurrentUserPath() : g_currentUserPath;
    }
    // An empty configured path falls back to the default.
    return g_localMachinePath.empty() ? "/var/lib/velkar/registry/HKLM.sqlite"
                                      : g_localMachinePath;
}

// Mirrors the result into the last error so that GetLastError reports it.
LONG Answer(LONG result) {
    SetLastError(static_cast<DWORD>(result));
    return result;
}

// Splits "A\B\C" into its names; a single trailing "\" is allowed, empty names are not.
bool SplitPath(const std::string& subKey, std::vector<std::string>* names) {
    std::string path = subKey;
    // Examples: "A\B\" gives A and B, and "" gives no names and true. "\" alone and "A\\B" are
    // rejected.
    if (!path.empty() && path.back() == '\\') {
        path.pop_back();
    }
    if (path.empty()) {
        return subKey.empty();
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find('\\', start);
        // When no separator is left, end is npos and the substring runs to the end of the path.
        std::string name = path.substr(start, end - start);
        if (name.empty() || name.size() > kMaxKeyNameLength) {
            return false;
        }
        names->push_back(std::move(name));
        if (end == std::string::npos) {
            return true;
        }
        start = end + 1;
    }
}

LONG OpenOrCreate(HKEY root, const std::string& subKey, DWORD access, HKEY* result,
                  DWORD* disposition, bool create) {
    if (!root || !result) {
        return ERROR_INVALID_HANDLE;
    }
    *result = nullptr;
    std::vector<std::string> names;
    if (!SplitPath(subKey, &names)) {
        return ERROR_INVALID_PARAMETER;
    }
    const std::string path = HivePath(*root);
    // Any right that could change the key makes the hive open for writing.
    const bool wantsWrite = (access & kWriteRights) != 0;
    RegistryHive hive;
    const auto mode =
        (create || wantsWrite) ? RegistryHive::Mode::Write : RegistryHive::Mode::Read;
    if (const LONG opened = hive.Open(path, mode); opened != ERROR_SUCCESS) {
        return opened;
    }
    std::int64_t id = 0;
    bool created = false;
    LONG found = hive.FindKey(root->id, names, &id);
    if (found == ERROR_FILE_NOT_FOUND && create) {
        // Creating a missing key needs a writable hive.
        if (hive.ReadOnly()) {
            return ERROR_ACCESS_DENIED;
        }
        found = hive.CreateKey(root->id, names, &id, &created);
    }
    if (found != ERROR_SUCCESS) {
        return found;
    }
    // An existing key asked for with write rights is refused on a read-only hive, so no writable
    // handle exists on one.
    if (wantsWrite && hive.ReadOnly()) {
        return ERROR_ACCESS_DENIED;
    }
    // A failed commit fails the whole call, and no handle is returned.
    if (const LONG committed = hive.Commit(); committed != ERROR_SUCCESS) {
        return committed;
    }
    if (disposition) {
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    }
    *result = new RegistryKey{root->hive, id, access, false, path};
    return ERROR_SUCCESS;
}

LONG SetValue(HKEY key, const std::string& name, DWORD type, const void* data, DWORD size) {
    if (!key) {
        return ERROR_INVALID_HANDLE;
    }
    // Null data is allowed only with size 0, which stores an empty value.
    if (!data && size != 0) {
        return ERROR_INVALID_PARAMETER;
    }
    if ((key->access & KEY_SET_VALUE) == 0) {
        return ERROR_ACCESS_DENIED;
    }
    RegistryHive hive;
    if (const LONG opened = hive.Open(HivePath(*key), RegistryHive::Mode::Write);
        opened != ERROR_SUCCESS) {
        return opened;
    }
    if (hive.ReadOnly()) {
        return ERROR_ACCESS_DENIED;
    }
    // The key may have been deleted through another handle after this one was opened.
    if (!hive.KeyExists(key->id)) {
        return ERROR_KEY_DELETED;
    }
    const std::string bytes = size ? std::string(static_cast<const char*>(data), size) : "";
    if (const LONG set = hive.SetValue(key->id, name, type, bytes); set != ERROR_SUCCESS) {
        return set;
    }
    return hive.Commit();
}

LONG QueryValue(HKEY key, const std::string& name, DWORD* type, void* data, DWORD* size) {
    if (!key) {
        return ERROR_INVALID_HANDLE;
    }
    // A data buffer needs a size to say its capacity.
    if (data && !size) {
        return ERROR_INVALID_PARAMETER;
    }
    if ((key->access & KEY_QUERY_VALUE) == 0) {
        return ERROR_ACCESS_DENIED;
    }
    RegistryHive hive;
    if (const LONG opened = hive.Open(HivePath(*key), RegistryHive::Mode::Read);
        opened != ERROR_SUCCESS) {
        return opened;
    }
    if (!hive.KeyExists(key->id)) {
        return ERROR_KEY_DELETED;
    }
    std::uint32_t storedType = 0;
    std::string bytes;
    if (const LONG got = hive.GetValue(key->id, name, &storedType, &bytes);
        got != ERROR_SUCCESS) {
        return got;
    }
    if (type) {
        *type = storedType;
    }
    // With no size pointer, only the type is reported.
    if (!size) {
        return ERROR_SUCCESS;
    }
    // *size carries the capacity in and the stored length out. With a 4-byte buffer and a 10-byte
    // value, *size becomes 10 and ERROR_MORE_DATA is returned with nothing copied; null data just
    // queries the length.
    const DWORD capacity = *size;
    *size = static_cast<DWORD>(bytes.size());
    if (!data) {
        return ERROR_SUCCESS;
    }
    if (capacity < bytes.size()) {
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, bytes.data(), bytes.size());
    return ERROR_SUCCESS;
}

LONG DeleteKey(HKEY root, const std::string& subKey) {
    if (!root) {
        return ERROR_INVALID_HANDLE;
    }
    std::vector<std::string> names;
    if (!SplitPath(subKey, &names)) {
        return ERROR_INVALID_PARAMETER;
    }
    // A predefined root itself, named by "" or "\", cannot be deleted.
    if (names.empty() && root->predefined) {
        return ERROR_ACCESS_DENIED;
    }
    RegistryHive hive;
    if (const LONG opened = hive.Open(HivePath(*root), RegistryHive::Mode::Write);
        opened != ERROR_SUCCESS) {
        return opened;
    }
    std::int64_t id = 0;
    if (const LONG found = hive.FindKey(root->id, names, &id); found != ERROR_SUCCESS) {
        return found;
    }
    if (hive.ReadOnly()) {
        return ERROR_ACCESS_DENIED;
    }
    bool hasSubkeys = false;
    if (const LONG checked = hive.HasSubkeys(id, &hasSubkeys); checked != ERROR_SUCCESS) {
        return checked;
    }
    // Only a key without subkeys may be deleted.
    if (hasSubkeys) {
        return ERROR_ACCESS_DENIED;
    }
    if (const LONG deleted = hive.DeleteKey(id); deleted != ERROR_SUCCESS) {
        return deleted;
    }
    return hive.Commit();
}

}  // namespace

// The public root handles point at the static root keys.
const HKEY HKEY_CURRENT_USER = &g_currentUserRoot;
const HKEY HKEY_LOCAL_MACHINE = &g_localMachineRoot;

LONG RegCreateKeyEx(HKEY root, const std::string& subKey, DWORD access, HKEY* result,
                    DWORD* disposition) {
    return Answer(OpenOrCreate(root, subKey, access, result, disposition, true));
}

LONG RegOpenKeyEx(HKEY root, const std::string& subKey, DWORD access, HKEY* result) {
    return Answer(OpenOrCreate(root, subKey, access, result, nullptr, false));
}

LONG RegSetValueEx(HKEY key, const std::string& name, DWORD type, const void* data, DWORD size) {
    return Answer(SetValue(key, name, type, data, size));
}

LONG RegQueryValueEx(HKEY key, const std::string& name, DWORD* type, void* data, DWORD* size) {
    return Answer(QueryValue(key, name, type, data, size));
}

LONG RegDeleteKey(HKEY root, const std::string& subKey) {
    return Answer(DeleteKey(root, subKey));
}

LONG RegCloseKey(HKEY key) {
    if (!key) {
        return Answer(ERROR_INVALID_HANDLE);
    }
    // Closing a predefined root frees nothing, so it stays usable.
    if (!key->predefined) {
        delete key;
    }
    return Answer(ERROR_SUCCESS);
}

// The path is resolved at call time, and a null handle gives an empty string.
std::string RegistryHivePath(HKEY root) { return root ? HivePath(*root) : std::string(); }

// The new paths affect the predefined roots and keys opened afterwards, while handles already open
// keep their stored path. An empty string restores the default.
void SetRegistryHivePaths(const std::string& currentUser, const std::string& localMachine) {
    std::lock_guard lock(g_hivePathsMutex);
    g_currentUserPath = currentUser;
    g_localMachinePath = localMachine;
}

}  // namespace platform
