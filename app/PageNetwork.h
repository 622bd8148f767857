// The page's network side that the browser view leaves to its host: where the page keeps
// what it stores (PageDataFolders). UI thread only.
#pragma once

#include <string>

#include "app/GObjectPtr.h"

typedef struct _WebKitWebContext WebKitWebContext;

class PageNetwork {
public:
    // A context for the page's view: its data in the install folder, or kept in memory
    // only when that folder cannot take it.
    GObjectPtr<WebKitWebContext> CreateContext(const std::string& installFolder);
};
