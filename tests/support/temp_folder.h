// A temporary folder for tests on real files, removed with everything in it: its path on the host, the same
// folder as the server names it (C:\tmp\...\), and whole-file writes and reads inside it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace vftp::test {

class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "vftp-test") {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "no temporary folder " << pattern;
            return;
        }
        // The real path, so that paths the server reports match even where /tmp is a link.
        std::error_code ec;
        std::filesystem::path real = std::filesystem::canonical(pattern, ec);
        path_ = ec ? pattern : real.string();
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string HostPath(const std::string& name) const { return path_ + "/" + name; }
    // A name in the folder in the server's local form; the folder itself, with its final backslash, for "".
    // (C:\tmp\vftp-test-xxxxxx\name)
    std::string Local(const std::string& name = "") const {
        std::string local = "C:";
        for (char c : HostPath(name)) local += c == '/' ? '\\' : c;
        return local;
    }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(HostPath(name), std::ios::binary) << bytes;
    }
    std::optional<std::string> Read(const std::string& name) const {
        std::ifstream in(HostPath(name), std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string path_;
};

}  // namespace vftp::test
