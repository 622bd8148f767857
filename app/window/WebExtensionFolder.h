// The page bridge's web process extension on disk for the browser to load: a private
// folder (mode 0700, in $XDG_RUNTIME_DIR, else the temporary folder) holding the copy
// embedded in the launcher, so every copy of the launcher brings its own and no other
// user can swap it. Removed when the object goes.
#pragma once

#include <string>

class WebExtensionFolder {
public:
    WebExtensionFolder() = default;
    WebExtensionFolder(const WebExtensionFolder&) = delete;
    WebExtensionFolder& operator=(const WebExtensionFolder&) = delete;
    ~WebExtensionFolder();

    // Creates the folder and writes the extension; false (nothing left behind) on failure.
    bool Create();
    // The folder; empty until Create succeeded.
    const std::string& Path() const { return m_path; }

private:
    void Remove();

    std::string m_path;
    std::string m_file;
};
