// Runs a test in a chosen time zone (POSIX rules, so no zone database is needed) and puts the previous one
// back when the guard goes.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

namespace vftp::test {

class TimeZoneGuard {
public:
    TimeZoneGuard() {
        if (const char* old = std::getenv("TZ")) saved_ = old;
    }
    ~TimeZoneGuard() {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TimeZoneGuard(const TimeZoneGuard&) = delete;
    TimeZoneGuard& operator=(const TimeZoneGuard&) = delete;

    void Use(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

}  // namespace vftp::test
