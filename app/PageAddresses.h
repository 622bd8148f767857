// Addresses the web page layer opens: the entry page, the game site's three pages, and
// which addresses a page may hand to the default browser.
#pragma once

#include <string>

// The entry page with "fileName=" and the program file name (the text after the last
// "/" or "\" of `programWord`, percent-encoded), joined with "&" when the address holds
// a "?" anywhere, else "?".
std::string BuildEntryAddress(const std::string& entryUrl, const std::string& programWord);

// True for an http:// or https:// address, the scheme in any case.
bool IsWebAddress(const std::string& address);

std::string GamePageAddress();  // the game site with "/"
std::string HomePageAddress();  // the game site itself
std::string FaqPageAddress();   // the game site with "/faq/"
