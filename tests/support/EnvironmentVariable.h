// One environment variable set, or removed, for the life of the object; what it was
// before is put back when the object goes.
#pragma once

#include <optional>
#include <string>

class EnvironmentVariable {
public:
    // nullopt removes the variable.
    EnvironmentVariable(std::string name, const std::optional<std::string>& value);
    ~EnvironmentVariable();
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    static void Set(const std::string& name, const std::optional<std::string>& value);

    std::string m_name;
    std::optional<std::string> m_previous;
};
