// The origin of a page address: whose document it is, for the page bridge, which acts
// only for documents of the entry page's origin. Plain C++: the browser's web process
// extension decides with the same code as the launcher.
#pragma once

#include <string>

// "scheme://host[:port]" of an address with a host: scheme and host in lower case, the
// port left out when it is the scheme's default (http 80, https 443), as browsers
// write an origin. "null" (the origin of a document that has none of its own) for
// anything else: about:blank, data:, file: and blob: addresses, an empty or malformed
// address, a host holding a blank or a control character.
std::string PageOrigin(const std::string& address);

// True when `address` is a document of `origin` (a PageOrigin text). "null" is no one's
// origin: no address is of it, not even an about:blank one.
bool IsOfOrigin(const std::string& address, const std::string& origin);
