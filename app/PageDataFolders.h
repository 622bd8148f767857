// Where the page keeps what it stores (cookies, local storage, its cache): the folder
// "web" of the install folder, private to the player (mode 0700), so that the uninstall's
// removal of the install folder takes every login of the page with it.
#pragma once

#include <optional>
#include <string>

struct PageDataFolders {
    std::string data;
    std::string cache;
};

// Makes "<install folder>/web" and its "data" and "cache" where they are missing and
// makes each private; nullopt, with `error` (may be null) naming the folder and the
// cause, when one cannot be made, is not a folder of the player's own, or stays open to
// others.
std::optional<PageDataFolders> PreparePageDataFolders(const std::string& installFolder, std::string* error);
