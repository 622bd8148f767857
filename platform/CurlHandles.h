// Owners of libcurl's handles: an easy handle, a multi handle and a header list, each
// released with its own cleanup call when the owner goes. Null owns nothing.
#pragma once

#include <curl/curl.h>

#include <memory>

namespace platform {

struct CurlEasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyCleanup>;

// Easy handles still added to it must be removed first.
struct CurlMultiCleanup {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using CurlMulti = std::unique_ptr<CURLM, CurlMultiCleanup>;

// An easy handle that was given the list must be given another before the list goes.
struct CurlSlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistFree>;

}  // namespace platform
