#include "app/PageNetwork.h"

#include <fmt/format.h>
#include <webkit2/webkit2.h>

#include "app/PageDataFolders.h"
#include "foundation/Logger.h"

GObjectPtr<WebKitWebContext> PageNetwork::CreateContext(const std::string& installFolder) {
    std::string error;
    WebKitWebsiteDataManager* manager = nullptr;
    if (const auto folders = PreparePageDataFolders(installFolder, &error)) {
        manager = webkit_website_data_manager_new("base-data-directory", folders->data.c_str(),
                                                  "base-cache-directory", folders->cache.c_str(), nullptr);
    } else {
        // Nothing of the page may outlive the uninstall: without its folder the page
        // keeps what it stores in memory only.
        LogError(fmt::format("page data folder unavailable: {}", error), "PageNetwork::CreateContext");
        manager = webkit_website_data_manager_new_ephemeral();
    }
    GObjectPtr<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(manager));
    g_object_unref(manager);
    return context;
}
