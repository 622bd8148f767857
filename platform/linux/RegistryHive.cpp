/*
 * Stores a registry hive in an SQLite file. Keys are rows of a keys table linked to a parent id,
 * with 0 standing for the root, which has no row. Values are rows of key_values keyed by key id
 * and name, and both kinds of name compare without case. Open picks or opens the connection,
 * starts the call's transaction and learns whether the hive is still empty; lookups and writes
 * then run inside that transaction until Commit, and the destructor rolls back whatever was not
 * committed. A thread-local table lets a RegistrySession keep connections open by path, so later
 * hives on the same thread reuse them.
 */
#include "platform/linux/RegistryHive.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <map>

#include "platform/RegistrySession.h"

namespace platform {

namespace {

// Several launcher processes may write at the same moment; a call waits this long for
// another's transaction before it gives up with ERROR_BUSY.
constexpr int kBusyTimeoutMs = 5000;

// Run on every Write open and never dropped. NOCASE makes the UNIQUE and PRIMARY KEY constraints
// and the name lookups treat names that differ only in ASCII case as the same. AUTOINCREMENT
// starts ids at 1, which leaves 0 free for the root, and never hands out a deleted row's id again,
// so a stale id cannot name a newer key.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER NOT NULL,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " UNIQUE(parent, name));"
    "CREATE TABLE IF NOT EXISTS key_values("
    " key INTEGER NOT NULL,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " PRIMARY KEY(key, name));";

// Wraps one prepared statement. The first failing result of preparation or a bind is kept in m_rc
// and later binds are skipped, so a chain of Bind calls needs only the one check on Step's answer.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
    }
    // A failed preparation leaves m_stmt null, which sqlite3_finalize accepts.
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, std::int64_t value) {
        if (m_rc == SQLITE_OK) {
            m_rc = sqlite3_bind_int64(m_stmt, index, value);
        }
        return *this;
    }
    Statement& Bind(int index, const std::string& text) {
        if (m_rc == SQLITE_OK) {
            // SQLITE_TRANSIENT makes SQLite copy the text, so the argument may go away before
            // Step.
            m_rc = sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()),
                                     SQLITE_TRANSIENT);
        }
        return *this;
    }
    Statement& BindBlob(int index, const std::string& bytes) {
        if (m_rc == SQLITE_OK) {
            // An empty value is bound as a zero-length blob, which meets the NOT NULL on data.
            m_rc = bytes.empty() ? sqlite3_bind_zeroblob(m_stmt, index, 0)
                                 : sqlite3_bind_blob(m_stmt, index, bytes.data(),
                                                     static_cast<int>(bytes.size()),
                                                     SQLITE_TRANSIENT);
        }
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE, or the error of the preparation, a binding or the step.
    int Step() { return m_rc == SQLITE_OK ? sqlite3_step(m_stmt) : m_rc; }

    std::int64_t Int(int column) const { return sqlite3_column_int64(m_stmt, column); }
    std::string Blob(int column) const {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
        // SQLite answers null for a zero-length blob; that reads back as an empty string.
        return bytes ? std::string(bytes, sqlite3_column_bytes(m_stmt, column)) : std::string();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_OK;
};

// The databases the thread's open sessions keep, by file path.
struct KeptHives {
    // Count of live RegistrySession objects on this thread; connections are kept only while it is
    // above zero.
    int sessions = 0;
    std::map<std::string, sqlite3*> databases;
};
thread_local KeptHives t_kept;

}  // namespace

RegistrySession::RegistrySession() { ++t_kept.sessions; }

RegistrySession::~RegistrySession() {
    // Only the outermost session closes the kept connections; a nested one leaves them to it.
    // sqlite3_close_v2 defers the close until statements still open on a connection are finalized.
    if (--t_kept.sessions == 0) {
        for (const auto& [path, db] : t_kept.databases) {
            sqlite3_close_v2(db);
        }
        t_kept.databases.clear();
    }
}

RegistryHive::~RegistryHive() {
    // An uncommitted call rolls back, so an error return leaves the file as it was. This also
    // matters for a kept connection, which outlives the hive and would otherwise carry the open
    // transaction into the next call.
    if (m_inTransaction) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    // A kept connection is closed by the session, not here.
    if (m_ownsDb) {
        sqlite3_close_v2(m_db);
    }
}

LONG RegistryHive::Connect(const std::string& path, int flags) {
    if (t_kept.sessions > 0) {
        // A kept connection is reused as it was first opened, whatever flags this call asks for.
        if (const auto kept = t_kept.databases.find(path); kept != t_kept.databases.end()) {
            m_db = kept->second;
            return ERROR_SUCCESS;
        }
    }
    const int rc = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails; marking it owned lets the
        // destructor close it.
        m_ownsDb = true;
        return Result(rc);
    }
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    if (t_kept.sessions > 0) {
        t_kept.databases.emplace(path, m_db);
    } else {
        m_ownsDb = true;
    }
    return ERROR_SUCCESS;
}

LONG RegistryHive::Open(const std::string& path, Mode mode) {
    // SQLite would open an empty name as a private temporary database.
    if (path.empty()) {
        return ERROR_PATH_NOT_FOUND;
    }
    // Without a session, Read mode opens the file read-only.
    int flags = SQLITE_OPEN_READONLY;
    if (mode == Mode::Read) {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            // A hive that does not exist yet holds only its empty root.
            m_empty = (errno == ENOENT);
            return m_empty ? ERROR_SUCCESS : Win32ErrorFromErrno(errno);
        }
        // A kept database serves the session's later writes too; reads never write
        // through it, and SQLite opens a file this process may not write read-only.
        if (t_kept.sessions > 0) {
            flags = SQLITE_OPEN_READWRITE;
        }
    } else {
        std::error_code ec;
        // Creates any missing parent folders so that SQLite can create the file.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        if (ec) {
            return Win32ErrorFromErrno(ec.value());
        }
        flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    }
    if (const LONG connected = Connect(path, flags); connected != ERROR_SUCCESS) {
        return connected;
    }
    // SQLite opens a file this process may not write read-only even when asked to write.
    m_readOnly = sqlite3_db_readonly(m_db, "main") == 1;
    // A Write open that came back read-only falls through to the read path below, so the hive
    // still reads and the caller can check ReadOnly().
    if (mode == Mode::Write && !m_readOnly) {
        // BEGIN IMMEDIATE takes the write lock at the start. A concurrent writer is therefore
        // waited for here under the busy timeout, instead of a deferred transaction failing busy
        // when it first writes.
        if (const LONG result = Execute("BEGIN IMMEDIATE"); result != ERROR_SUCCESS) {
            return result;
        }
        m_inTransaction = true;
        // The schema is created inside the transaction, so a new file keeps its tables only if the
        // call commits.
        return Execute(kSchema);
    }
    // A deferred transaction gives all of the call's reads one consistent snapshot of the file.
    if (const LONG result = Execute("BEGIN"); result != ERROR_SUCCESS) {
        return result;
    }
    m_inTransaction = true;
    // A file that exists but never had the schema written reads as empty, just like a missing one.
    Statement schema(m_db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'keys'");
    const int step = schema.Step();
    if (step != SQLITE_ROW && step != SQLITE_DONE) {
        return Result(step);
    }
    m_empty = (step == SQLITE_DONE);
    return ERROR_SUCCESS;
}

LONG RegistryHive::Commit() {
    // With no transaction open, as for a missing hive read as empty or one already committed,
    // there is nothing to do.
    if (!m_inTransaction) {
        return ERROR_SUCCESS;
    }
    const LONG result = Execute("COMMIT");
    if (result == ERROR_SUCCESS) {
        // On failure the transaction stays marked open, so the destructor still rolls it back.
        m_inTransaction = false;
    }
    return result;
}

bool RegistryHive::KeyExists(std::int64_t id) {
    // Id 0 is the root, which has no row and exists in every hive.
    if (id == 0) {
        return true;
    }
    if (m_empty) {
        return false;
    }
    Statement query(m_db, "SELECT 1 FROM keys WHERE id = ?1");
    return query.Bind(1, id).Step() == SQLITE_ROW;
}

LONG RegistryHive::FindChild(std::int64_t parent, const std::string& name, std::int64_t* id) {
    if (m_empty) {
        return ERROR_FILE_NOT_FOUND;
    }
    Statement query(m_db, "SELECT id FROM keys WHERE parent = ?1 AND name = ?2");
    const int step = query.Bind(1, parent).Bind(2, name).Step();
    if (step == SQLITE_ROW) {
        *id = query.Int(0);
        return ERROR_SUCCESS;
    }
    return step == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : Result(step);
}

LONG RegistryHive::FindKey(std::int64_t parent, const std::vector<std::string>& names,
                           std::int64_t* id) {
    if (!KeyExists(parent)) {
        // A parent that no longer has a row means the caller holds a deleted key; this answers
        // ERROR_KEY_DELETED, not not-found.
        return ERROR_KEY_DELETED;
    }
    *id = parent;
    // Walks one level per name. Each FindChild reads the current id as parent and overwrites it
    // with the child's, so an empty names answers parent itself. For example, {"A","B"} under 0
    // finds A as id 5, then B under 5 as id 9.
    for (const std::string& name : names) {
        if (const LONG result = FindChild(*id, name, id); result != ERROR_SUCCESS) {
            return result;
        }
    }
    return ERROR_SUCCESS;
}

LONG RegistryHive::CreateKey(std::int64_t parent, const std::vector<std::string>& names,
                             std::int64_t* id, bool* created) {
    if (!KeyExists(parent)) {
        return ERROR_KEY_DELETED;
    }
    *id = parent;
    *created = false;
    // Descends like FindKey, inserting each missing level under the one above it. Once one level
    // is inserted, every level below it is missing too, so *created ends true exactly when the
    // last key is new. For example, A existing and B missing gives false after A, then true after
    // B is inserted.
    for (const std::string& name : names) {
        LONG result = FindChild(*id, name, id);
        if (result == ERROR_FILE_NOT_FOUND) {
            // Any insert here is part of the open transaction.
            Statement insert(m_db, "INSERT INTO keys(parent, name) VALUES(?1, ?2)");
            const int step = insert.Bind(1, *id).Bind(2, name).Step();
            if (step != SQLITE_DONE) {
                return Result(step);
            }
            *id = sqlite3_last_insert_rowid(m_db);
            *created = true;
        } else if (result != ERROR_SUCCESS) {
            return result;
        } else {
            *created = false;
        }
    }
    return ERROR_SUCCESS;
}

LONG RegistryHive::HasSubkeys(std::int64_t id, bool* has) {
    *has = false;
    if (m_empty) {
        return ERROR_SUCCESS;
    }
    // One child is enough to answer, hence LIMIT 1.
    Statement query(m_db, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
    const int step = query.Bind(1, id).Step();
    *has = (step == SQLITE_ROW);
    return (step == SQLITE_ROW || step == SQLITE_DONE) ? ERROR_SUCCESS : Result(step);
}

LONG RegistryHive::DeleteKey(std::int64_t id) {
    // Values go first, then the key's own row; rows of child keys are not touched here. A failure
    // partway is undone by the destructor's rollback unless the caller commits.
    Statement values(m_db, "DELETE FROM key_values WHERE key = ?1");
    if (const int step = values.Bind(1, id).Step(); step != SQLITE_DONE) {
        return Result(step);
    }
    Statement key(m_db, "DELETE FROM keys WHERE id = ?1");
    const int step = key.Bind(1, id).Step();
    return step == SQLITE_DONE ? ERROR_SUCCESS : Result(step);
}

LONG RegistryHive::SetValue(std::int64_t key, const std::string& name, std::uint32_t type,
                            const std::string& data) {
    // Inserts the value or, when the key already has one of that name in any case, replaces its
    // type and data; the stored name keeps the case it was first written with.
    Statement upsert(m_db,
                     "INSERT INTO key_values(key, name, type, data) VALUES(?1, ?2, ?3, ?4)"
                     " ON CONFLICT(key, name) DO UPDATE SET type = excluded.type,"
                     " data = excluded.data");
    const int step = upsert.Bind(1, key).Bind(2, name).Bind(3, type).BindBlob(4, data).Step();
    return step == SQLITE_DONE ? ERROR_SUCCESS : Result(step);
}

LONG RegistryHive::GetValue(std::int64_t key, const std::string& name, std::uint32_t* type,
                            std::string* data) {
    if (m_empty) {
        return ERROR_FILE_NOT_FOUND;
    }
    Statement query(m_db, "SELECT type, data FROM key_values WHERE key = ?1 AND name = ?2");
    const int step = query.Bind(1, key).Bind(2, name).Step();
    // The type was stored from a uint32, so the cast gives back the same number.
    if (step == SQLITE_ROW) {
        *type = static_cast<std::uint32_t>(query.Int(0));
        *data = query.Blob(1);
        return ERROR_SUCCESS;
    }
    return step == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : Result(step);
}

LONG RegistryHive::Execute(const char* sql) {
    return Result(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr));
}

LONG RegistryHive::Result(int code) const {
    // Masks extended result codes down to their primary code; for example, SQLITE_IOERR_READ, 266,
    // becomes 266 & 0xFF = 10, which is SQLITE_IOERR.
    switch (code & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return ERROR_SUCCESS;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return ERROR_ACCESS_DENIED;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ERROR_BUSY;
    case SQLITE_FULL:
        return ERROR_DISK_FULL;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return ERROR_BADDB;
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
        // For open and I/O failures, the errno of the failing system call, when SQLite recorded
        // one, gives a more exact Win32 code. m_db may be null if the open itself could not
        // allocate a handle.
        if (const int error = m_db ? sqlite3_system_errno(m_db) : 0; error != 0) {
            return Win32ErrorFromErrno(error);
        }
        return ERROR_REGISTRY_IO_FAILED;
    default:
        return ERROR_REGISTRY_IO_FAILED;
    }
}

}  // namespace platform
