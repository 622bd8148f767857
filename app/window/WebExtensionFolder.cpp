/*
 * Copies the extension embedded as a GResource into a new private folder, and deletes the folder
 * again. Create calls Remove first, so a second Create replaces the earlier folder. Remove runs on
 * failure and from the destructor, and an empty m_path means nothing is on disk.
 */
#include "app/window/WebExtensionFolder.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/FileDescriptor.h"

extern "C" GResource* velkar_webprocess_get_resource(void);

namespace {

constexpr const char* kExtensionName = "libvelkar-page-bridge.so";

std::string ParentFolder() {
    // Only an absolute path is used; an unset, empty or relative value falls back to GLib's
    // temporary folder.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        return runtime;
    }
    return g_get_tmp_dir();
}

}  // namespace

WebExtensionFolder::~WebExtensionFolder() { Remove(); }

bool WebExtensionFolder::Create() {
    Remove();
    GBytes* bytes = g_resource_lookup_data(velkar_webprocess_get_resource(),
                                           (std::string("/velkar/webprocess/") + kExtensionName).c_str(),
                                           G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!bytes) {
        return false;
    }
    std::string pattern = ParentFolder() + "/velkar-web-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so it needs a writable, NUL-terminated copy.
    std::vector<char> folder(pattern.begin(), pattern.end());
    folder.push_back('\0');
    if (!::mkdtemp(folder.data())) {
        g_bytes_unref(bytes);
        return false;
    }
    m_path = folder.data();
    m_file = m_path + "/" + kExtensionName;
    gsize size = 0;
    const void* data = g_bytes_get_data(bytes, &size);
    platform::FileDescriptor file(
        ::open(m_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0500));
    // A failed Close also counts as a failed copy.
    const bool written = file.IsValid() && file.WriteAll(data, size) && file.Close();
    g_bytes_unref(bytes);
    if (!written) {
        Remove();
        return false;
    }
    return true;
}

void WebExtensionFolder::Remove() {
    if (m_path.empty()) {
        return;
    }
    ::unlink(m_file.c_str());
    ::rmdir(m_path.c_str());
    m_path.clear();
    m_file.clear();
}
