// The text rules of the options dialog's fields and buttons, free of widgets so tests call them directly:
// which forbidden type a typed pattern gives, when a blocked address may be added, how long a field may be.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vftp {

// The extension as the file-name functions give it: from the last "." on, dot included, provided no "\" or
// ":" follows that dot ("*.mp3" gives ".mp3", "a.tar.gz" ".gz", "mp3" nothing).
std::string FileExtensionOf(std::string_view fileName);

// Adds the type of the typed text to the list unless the text is empty, has no extension, or the list
// already holds that extension (exact, letter case included). Returns whether a line was added.
bool AddForbiddenType(std::vector<std::string>& list, std::string_view typed);

enum class TAddressVerdict { Empty, BadFormat, AlreadyBlocked, Added };

// Adds the typed address, as typed, unless it is empty, does not match "*.*.*.*", or a line of the list
// equals it with both sides trimmed.
TAddressVerdict AddBlockedAddress(std::vector<std::string>& list, std::string_view typed);

// Removes the line at index when there is one; returns whether it did.
bool RemoveLine(std::vector<std::string>& list, int index);

// The type and address fields hold at most this many characters; a longer text empties the field.
constexpr int kFieldLimit = 30;
bool ExceedsFieldLimit(std::string_view utf8);

// The virtual file's name is given without extension; a name with a dot is replaced by this one.
constexpr const char* kNameWithoutDot = "WELCOME";
bool NameHasExtension(std::string_view name);

// The lines of a multi-line field as the option model keeps them: no lines for an empty text, and a final
// line break does not start a line of its own.
std::vector<std::string> LinesOf(std::string_view text);

}  // namespace vftp
