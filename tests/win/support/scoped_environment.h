// An environment variable of this process set (or removed) for one scope and put back as
// it was when the scope ends, also when an assertion ends the test early.
#pragma once

#include "windows_text/windows_text.h"

#include <windows.h>

#include <optional>
#include <string>

namespace velmora::wintest {

class ScopedEnvironmentVariable {
public:
    // `value` nullopt: the variable is removed for the scope.
    ScopedEnvironmentVariable(const std::string& name, std::optional<std::string> value)
        : name_(windows_text::Wide(name)) {
        const DWORD size = GetEnvironmentVariableW(name_.c_str(), nullptr, 0);
        if (size > 0) {
            std::wstring old(size, L'\0');
            old.resize(GetEnvironmentVariableW(name_.c_str(), old.data(), size));
            previous_ = old;
        }
        SetEnvironmentVariableW(name_.c_str(), value ? windows_text::Wide(*value).c_str() : nullptr);
    }
    ~ScopedEnvironmentVariable() {
        SetEnvironmentVariableW(name_.c_str(), previous_ ? previous_->c_str() : nullptr);
    }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

    bool WasSet() const { return previous_.has_value(); }

private:
    std::wstring name_;
    std::optional<std::wstring> previous_;
};

}  // namespace velmora::wintest
