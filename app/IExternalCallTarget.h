// Where the page bridge hands a call: the running main window, which passes it on to
// its web page layer.
#pragma once

#include <string>

class IExternalCallTarget {
public:
    virtual std::string OnExternalCall(const std::string& method, const std::string& param) = 0;

protected:
    ~IExternalCallTarget() = default;
};
