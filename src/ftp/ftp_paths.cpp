/*
 * Turns directory and file names sent by clients into local paths of the drive form, by text
 * alone. ChangeDirectoryText splits the new text into a drive part and a path, resolves "..", and
 * joins relative paths to the current directory. It throws FtpPathError for UNC names, stray
 * colons, dot components, and relative paths on another drive. ResolvePathText joins a file name
 * to a directory, passes UNC names through, and throws FtpServerException for a drive-relative
 * name on another drive.
 */
#include "ftp/ftp_paths.h"

#include "ftp/ftp_errors.h"
#include "ftp/ftp_text.h"

namespace vftp {

namespace {

// The path part of a directory in drive form: everything after "X:".
std::string PathPart(const std::string& dir) { return dir.size() > 2 ? dir.substr(2) : std::string(); }

// Only ASCII a to z are upper-cased. An empty string gives '\0', so two empty inputs count as the
// same drive letter.
char FirstUpper(const std::string& text) {
    if (text.empty()) {
        return '\0';
    }
    const char c = text[0];
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameDriveLetter(const std::string& drive, const std::string& dir) { return FirstUpper(drive) == FirstUpper(dir); }

bool Contains(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

// One level up: cut behind the backslash before the last component
// ("\a\b\" gives "\a\", "\a\" gives "\", "\" gives "").
std::string ParentPath(const std::string& path) {
    if (path.size() < 2) {
        return std::string();
    }
    // Starting at size-2 skips the trailing backslash of the last component. The loop stops at i
    // == 0 before decrementing, so the size_t index never wraps.
    std::size_t i = path.size() - 2;
    while (true) {
        if (path[i] == '\\') {
            return path.substr(0, i + 1);
        }
        if (i == 0) {
            return std::string();
        }
        --i;
    }
}

}  // namespace

std::string DrivePart(const std::string& path) {
    if (path.size() >= 2 && path[1] == ':') {
        return path.substr(0, 2);
    }
    if (IsUncName(path)) {
        // Two backslashes, server, backslash, share: stop at the next backslash.
        const std::size_t afterServer = path.find('\\', 2);
        if (afterServer == std::string::npos) {
            return path;
        }
        const std::size_t afterShare = path.find('\\', afterServer + 1);
        return afterShare == std::string::npos ? path : path.substr(0, afterShare);
    }
    return std::string();
}

std::string ChangeDirectoryText(const std::string& current, std::string newText) {
    if (newText == current) {
        return current;
    }
    // A slash before a bare drive ("/F:", as clients copy it from the PWD reply) names that drive's root.
    if (newText.size() == 3 && newText[0] == '\\' && newText[2] == ':') newText = newText.substr(1) + "\\";
    StripSlashBeforeDrive(newText);
    std::string drive = DrivePart(newText);
    if (IsUncName(drive)) {
        throw FtpPathError(kUncPathRefused);
    }
    std::string path;
    if (drive.empty()) {
        drive = DrivePart(current);
        path = newText;
    } else {
        path = newText.substr(drive.size());
    }
    if (Contains(path, ":")) {
        throw FtpPathError(kInvalidDirectorySyntax);
    }
    // ".." is resolved first and gives a rooted path: from "C:\a\b\" it becomes "\a\". At the root
    // it is empty and falls back to the current path below, so ".." at the root stays there.
    if (path == "..") {
        path = ParentPath(PathPart(current));
    }
    if (!path.empty() && path[0] != '\\') {
        if (!SameDriveLetter(drive, current)) {
            throw FtpPathError(kPathNotRelative);
        }
        if (Contains(path, ".\\")) {
            throw FtpPathError(kDotNotationRefused);
        }
        // Example: current "C:\a\" and "b" give "\a\b", which the trailing-backslash step turns
        // into "C:\a\b\".
        path = path == "." ? PathPart(current) : PathPart(current) + path;
    } else if (Contains(path, ".\\")) {
        throw FtpPathError(kDotNotationRefused);
    }
    if (path.empty()) {
        // A bare drive such as "D:" opens the root of another drive, while naming the current
        // drive keeps its current directory.
        path = SameDriveLetter(drive, current) ? PathPart(current) : std::string("\\");
    }
    if (path.empty() || path.back() != '\\') {
        path += '\\';
    }
    return drive + path;
}

std::string ResolvePathText(const std::string& dir, const std::string& fileName) {
    if (IsUncName(fileName)) {
        return fileName;
    }
    if (IsUncName(dir)) {
        // A rooted name under a UNC directory goes to the share root: "\\srv\sh\d\" and "\f" give
        // "\\srv\sh\f".
        return (!fileName.empty() && fileName[0] == '\\') ? DrivePart(dir) + fileName : dir + fileName;
    }
    const std::string dirDrive = dir.substr(0, 2);
    std::string drive;
    std::string path;
    if (fileName.size() >= 2 && fileName[1] == ':') {
        // Only the file name's drive is upper-cased; dirDrive is taken as it stands in dir.
        drive = UpperAscii(fileName.substr(0, 2));
        path = fileName.substr(2);
    } else {
        drive = dirDrive;
        path = fileName;
    }
    if (!path.empty() && path[0] == '\\') {
        return drive + path;
    }
    if (drive != dirDrive) {
        throw FtpServerException("No current dir for '" + drive + "'");
    }
    return dir + path;
}

}  // namespace vftp
