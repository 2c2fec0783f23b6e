// Drive table: letter -> host folder, and the path conversions in both directions.
#include "platform/drive_table.h"

#include <algorithm>

namespace vftp {

namespace {

// C: is slot 2, the one set at construction and the one SetDrive, RemoveDrive and Reset leave
// alone.
constexpr std::size_t kRootIndex = 'C' - 'A';

// Slot 0 to 25 for a letter in either case; any other character gives nullopt, which every caller
// treats as refusal.
std::optional<std::size_t> LetterIndex(char letter) {
    if (letter >= 'a' && letter <= 'z') return static_cast<std::size_t>(letter - 'a');
    if (letter >= 'A' && letter <= 'Z') return static_cast<std::size_t>(letter - 'A');
    return std::nullopt;
}

bool HasNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

}  // namespace

// Splits on '/', drops empty and "." pieces, and lets ".." remove the previous piece or nothing at
// the root: "/a//b/../c/" becomes "/a/c/". Input without a leading slash still gets one: "a/b"
// becomes "/a/b".
std::string NormalizeHostPath(std::string_view absolutePath) {
    std::vector<std::string_view> parts;
    std::size_t pos = 0;
    while (pos < absolutePath.size()) {
        std::size_t end = absolutePath.find('/', pos);
        if (end == std::string_view::npos) end = absolutePath.size();
        const std::string_view part = absolutePath.substr(pos, end - pos);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = end + 1;
    }
    std::string result;
    for (const std::string_view part : parts) {
        result += '/';
        result += part;
    }
    // An empty result, as from "/" or "/a/..", becomes "/"; the || stops a second slash being
    // added to it.
    if (result.empty() || (!absolutePath.empty() && absolutePath.back() == '/')) result += '/';
    return result;
}

DriveTable::DriveTable() { folders_[kRootIndex] = "/"; }

bool DriveTable::SetDrive(char letter, std::string hostFolder) {
    const auto index = LetterIndex(letter);
    if (!index || *index == kRootIndex || hostFolder.empty() || hostFolder.front() != '/' || HasNul(hostFolder))
        return false;
    std::string folder = NormalizeHostPath(hostFolder);
    // The trailing slash is dropped so HostToLocal's prefix test and LocalToHost's joining see the
    // folder without it; "/" stays.
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    folders_[*index] = std::move(folder);
    return true;
}

void DriveTable::RemoveDrive(char letter) {
    const auto index = LetterIndex(letter);
    if (index && *index != kRootIndex) folders_[*index].reset();
}

void DriveTable::Reset() {
    for (std::size_t i = 0; i < folders_.size(); ++i) {
        if (i != kRootIndex) folders_[i].reset();
    }
}

std::vector<char> DriveTable::DriveLetters() const {
    std::vector<char> letters;
    for (std::size_t i = 0; i < folders_.size(); ++i) {
        if (folders_[i]) letters.push_back(static_cast<char>('A' + i));
    }
    return letters;
}

std::optional<std::string> DriveTable::DriveFolder(char letter) const {
    const auto index = LetterIndex(letter);
    if (!index) return std::nullopt;
    return folders_[*index];
}

std::optional<std::string> DriveTable::LocalToHost(std::string_view localPath) const {
    // Needs "X:" first; a UNC name such as "\\server" fails on its second character.
    if (localPath.size() < 2 || localPath[1] != ':' || HasNul(localPath)) return std::nullopt;
    const auto index = LetterIndex(localPath[0]);
    if (!index || !folders_[*index]) return std::nullopt;

    // The rest counts from the root of the drive, with or without a leading separator ("C:dir" = "C:\dir").
    std::string rest(localPath.substr(2));
    std::replace(rest.begin(), rest.end(), '\\', '/');
    // The leading slash makes NormalizeHostPath fold ".." against the drive root: with D: on
    // "/srv", "D:..\x" becomes "/srv/x".
    rest.insert(rest.begin(), '/');
    rest = NormalizeHostPath(rest);

    const std::string& folder = *folders_[*index];
    if (folder == "/") return rest;
    // A drive root keeps its separator only if one was written: "D:\" gives "/srv/", "D:" gives
    // "/srv".
    if (rest == "/") return localPath.size() > 2 ? folder + "/" : folder;
    return folder + rest;
}

std::optional<std::string> DriveTable::HostToLocal(std::string_view hostPath) const {
    if (hostPath.empty() || hostPath.front() != '/' || HasNul(hostPath)) return std::nullopt;
    const std::string path = NormalizeHostPath(hostPath);

    // C: is the fallback: a path under no other mapped folder keeps its whole host path under C:.
    std::size_t best = kRootIndex;
    std::size_t bestLength = 0;
    for (std::size_t i = 0; i < folders_.size(); ++i) {
        if (!folders_[i] || i == kRootIndex) continue;
        const std::string& folder = *folders_[i];
        // Whole-component match only: "/srv" holds "/srv" and "/srv/x" but not "/srvx".
        const bool holds =
            path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
        // Strictly longer wins, so of two letters on the same folder the earlier letter is used.
        if (holds && folder.size() > bestLength) {
            best = i;
            bestLength = folder.size();
        }
    }

    // With D: on "/srv", "/srv/ftp" leaves "/ftp" and gives "D:\ftp", and "/srv" leaves "" and
    // gives "D:\".
    std::string rest = path.substr(best == kRootIndex ? 0 : bestLength);
    if (rest.empty()) rest = "/";
    std::replace(rest.begin(), rest.end(), '/', '\\');
    std::string local(1, static_cast<char>('A' + best));
    local += ':';
    local += rest;
    return local;
}

// Function-local static, so the table is built on first use.
DriveTable& Drives() {
    static DriveTable table;
    return table;
}

bool SetDrive(char letter, std::string hostFolder) { return Drives().SetDrive(letter, std::move(hostFolder)); }

std::optional<std::string> LocalToHost(std::string_view localPath) { return Drives().LocalToHost(localPath); }

std::optional<std::string> HostToLocal(std::string_view hostPath) { return Drives().HostToLocal(hostPath); }

std::vector<char> DriveLetters() { return Drives().DriveLetters(); }

}  // namespace vftp
