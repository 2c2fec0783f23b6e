/*
 * Runs the `vftp users` subcommands on a home folder outside a running server. Each call gets one
 * Command object, which holds the settings store and the user store of that folder. Run loads the
 * drive table first and then picks the verb. list only reads; set and clear take the home folder's
 * instance lock, load the user table, change one slot and save the whole file; anonymous changes
 * only the user-dialog setting, also under the lock. Exit codes are 0 on success, 1 for a refusal
 * and 2 for a usage error.
 */
#include "cli/users_command.h"

#include <array>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string_view>

#include "app/user_row_check.h"
#include "app/user_store.h"
#include "config/settings_store.h"
#include "ftp/ftp_text.h"
#include "platform/drive_table.h"
#include "platform/instance_lock.h"

namespace vftp {

namespace {

// What the record holds; longer texts are refused rather than cut.
constexpr std::size_t kMaxName = decltype(TUserRecord::UserName)::kCapacity;
constexpr std::size_t kMaxPath = decltype(TUserRecord::Path1)::kCapacity;

// Each line is indented by two blanks so it continues the main usage, which ends with the "vftp
// users ..." line.
const char* const kUsage =
    "  vftp users list [--home DIR]\n"
    "  vftp users set SLOT NAME PASSWORD PATH1 [PATH2 [PATH3 [PATH4]]] [--rights r|w|a] [--ratio IN/OUT]\n"
    "                 [--home DIR]\n"
    "  vftp users clear SLOT [--home DIR]\n"
    "  vftp users anonymous on|off [--home DIR]\n"
    "    SLOT is 1..250 (the rows of the user grid). Paths are host folders (/srv/ftp) or local ones\n"
    "    (C:\\srv\\ftp\\); each must exist and must not be the home folder. Rights: r read, w write,\n"
    "    a read, write and delete (default r). Ratio IN/OUT, default 1/1. Passwords: at most 37 characters.\n"
    "    Writing commands refuse while a server runs on the home folder.\n";

// Keeps references to the context and the arguments, so both must outlive it; RunUsersCommand
// builds it as a temporary.
class Command {
public:
    // Conversion notices from loading an older user file go through Say to the context's Out
    // stream.
    Command(const TUsersCommandContext& context, const std::vector<std::string>& args)
        : c_(context), args_(args), settings_(context.HomeFolder, context.IniFileName),
          store_(context.HomeFolder, [this](const std::string& text) { Say(text); }) {}

    int Run() {
        if (args_.empty()) return Usage("a users command is missing");
        const std::string& verb = args_[0];
        // Paths on mapped drives are checked and shown through the drive table.
        for (const std::string& refused : settings_.LoadDrives()) Say("Drive mapping ignored: " + refused);
        if (verb == "list") return args_.size() == 1 ? List() : Usage("list takes no arguments");
        if (verb == "set") return Set();
        if (verb == "clear") return args_.size() == 2 ? Clear() : Usage("clear takes one SLOT");
        if (verb == "anonymous") {
            if (args_.size() == 2 && (args_[1] == "on" || args_[1] == "off")) return Anonymous(args_[1] == "on");
            return Usage("anonymous takes on or off");
        }
        return Usage("unknown users command '" + verb + "'");
    }

private:
    void Say(const std::string& text) const { std::fprintf(c_.Out, "%s\n", text.c_str()); }
    int Refuse(const std::string& text) const {
        std::fprintf(c_.Err, "vftp users: %s\n", text.c_str());
        return 1;
    }
    int Usage(const std::string& text) const {
        std::fprintf(c_.Err, "vftp users: %s\nusage:\n%s", text.c_str(), kUsage);
        return 2;
    }

    // Loads the user table; a file that cannot be read whole stops every command.
    bool Load(int& exitCode) {
        UserFileResult loaded = store_.LoadUserFile();
        if (loaded.ok) return true;
        std::string text = "the user file " + loaded.file + " cannot be read (" + loaded.error + ")";
        // keptAs is set only when the unreadable file was renamed aside, and the message then
        // reports that.
        if (!loaded.keptAs.empty()) text += "; it was kept as " + loaded.keptAs + ", so the next command starts afresh";
        exitCode = Refuse(text);
        return false;
    }

    bool Save(int& exitCode) {
        UserFileResult saved = store_.SaveUserFile();
        if (saved.ok) return true;
        exitCode = Refuse("the user file " + saved.file + " cannot be written (" + saved.error + ")");
        return false;
    }

    // Holds the home folder's lock while the file changes, so no server starts on a half-made change.
    bool LockHome(TInstanceLock& lock, int& exitCode) const {
        // Taken before Load, so the table that is read is the one the following save replaces,
        // with no server saving in between.
        if (lock.Acquire()) return true;
        exitCode = Refuse("a server is running on the home folder " + c_.HomeFolder +
                          "; stop it first (it would save its own user table over the change)");
        return false;
    }

    bool ParseSlot(const std::string& text, int& slot) const {
        // At most three digits, so stoi cannot overflow: "007" is slot 7, while "0" and "251" are
        // refused.
        if (text.empty() || text.size() > 3) return false;
        for (char ch : text)
            if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
        slot = std::stoi(text);
        return slot >= 1 && slot <= static_cast<int>(kUserSlotCount);
    }

    // A host folder (absolute or relative to the working folder) or a local one, as a local path with its
    // final backslash; nullopt when no drive holds it.
    static std::optional<std::string> ToLocalFolder(const std::string& arg) {
        std::string local;
        // A drive letter and colon mark a local path, whose slashes become backslashes. Anything
        // else is a host path, made absolute against the working folder and mapped through the
        // drive table. arg must not be empty; Set skips empty arguments before calling.
        if (arg.size() >= 2 && std::isalpha(static_cast<unsigned char>(arg[0])) && arg[1] == ':') {
            local = SlashesToBackslashes(arg);
        } else {
            std::error_code ec;
            std::string host = arg[0] == '/' ? arg : (std::filesystem::current_path(ec) / arg).string();
            std::optional<std::string> mapped = HostToLocal(NormalizeHostPath(host));
            if (!mapped) return std::nullopt;
            local = *mapped;
        }
        // Only a missing final backslash is added, so "C:\srv" and "C:\srv\" end up equal.
        if (local.back() != '\\') local += '\\';
        return local;
    }

    // Reads without the lock. It prints the anonymous setting, then for each used slot its 1-based
    // number, name, rights and ratio, and every non-empty path with its host form in parentheses
    // when one maps.
    int List() {
        int exitCode = 0;
        if (!Load(exitCode)) return exitCode;
        TOptions options;
        settings_.LoadUserDialog(options);
        Say(std::string("anonymous login: ") + (options.CheckBox1 ? "on" : "off"));
        const UserTableArray& table = store_.UserTable();
        for (std::size_t k = 0; k < table.size(); ++k) {
            const TUserRecord& r = table[k];
            if (r.UserName.empty()) continue;
            std::string line =
                std::to_string(k + 1) + "\t" + r.UserName.str() + "\t" + r.Rights.str() + "\t" + r.Ratio.str();
            for (const auto* path : {&r.Path1, &r.Path2, &r.Path3, &r.Path4}) {
                if (path->empty()) continue;
                line += "\t" + path->str();
                if (auto host = LocalToHost(path->view())) line += " (" + *host + ")";
            }
            Say(line);
        }
        return 0;
    }

    int Set() {
        std::vector<std::string> positional;
        std::string rights = "r", ratio = "1/1";
        // --rights and --ratio may stand anywhere after the verb; everything else is positional,
        // in the order SLOT NAME PASSWORD PATH1 to PATH4.
        for (std::size_t i = 1; i < args_.size(); ++i) {
            const std::string& a = args_[i];
            if (a == "--rights" || a == "--ratio") {
                if (i + 1 >= args_.size()) return Usage(a + " needs a value");
                (a == "--rights" ? rights : ratio) = args_[++i];
            } else {
                positional.push_back(a);
            }
        }
        // Four positionals are the least (one path) and seven the most (four paths).
        if (positional.size() < 4 || positional.size() > 7)
            return Usage("set takes SLOT NAME PASSWORD PATH1 and up to three more paths");
        int slot = 0;
        if (!ParseSlot(positional[0], slot)) return Usage("SLOT must be a number from 1 to 250");
        const std::string& name = positional[1];
        const std::string& password = positional[2];
        if (name.empty()) return Refuse("NAME must not be empty (use 'users clear' to empty a slot)");
        if (name.size() > kMaxName) return Refuse("the name is longer than 50 characters");
        if (rights != "r" && rights != "w" && rights != "a") return Usage("--rights takes r, w or a");

        // The row checks of the user grid; paths arrive in local form with their final backslash.
        TUserRow row{name, password, {}, rights, ratio};
        for (std::size_t k = 0; k < 4 && 3 + k < positional.size(); ++k) {
            const std::string& arg = positional[3 + k];
            // An empty argument leaves that path empty, so a later path can be given with an
            // earlier one skipped.
            if (arg.empty()) continue;
            std::optional<std::string> local = ToLocalFolder(arg);
            if (!local) return Refuse("the folder " + arg + " lies on no drive of this server");
            row.Paths[k] = *local;
        }
        // The home folder serves as the program folder, the ratio message takes the
        // "Aktualisieren" wording, and a ratio the record would cut is refused.
        const TUserRowRules rules{ProgramFolderLocal(c_.HomeFolder), RatioMessageEnd::Update, true};
        if (std::optional<std::string> refusal = CheckUserRow(row, rules)) return Refuse(*refusal);

        // This program's own checks: nothing the record would cut, and folders that exist.
        const std::array<std::string, 4>& paths = row.Paths;
        for (const std::string& path : paths) {
            if (path.empty()) continue;
            // The length is checked after the final backslash was added, so it is the text the
            // record would hold.
            if (path.size() > kMaxPath) return Refuse("the path " + path + " is longer than 254 characters");
            std::optional<std::string> host = LocalToHost(path);
            std::error_code ec;
            // A path with no host form counts as a missing folder too.
            if (!host || !std::filesystem::is_directory(*host, ec))
                return Refuse("the folder " + path + (host ? " (" + *host + ")" : "") + " does not exist");
        }

        // Every check of the arguments above ran before the lock and the load, so a refused row
        // never touches the user file.
        TInstanceLock lock(c_.HomeFolder);
        int exitCode = 0;
        if (!LockHome(lock, exitCode) || !Load(exitCode)) return exitCode;
        UserTableArray& table = store_.UserTable();
        // Another slot holding the same name is refused; the chosen slot may already hold it,
        // which makes the command an edit.
        for (std::size_t k = 0; k < table.size(); ++k)
            if (static_cast<int>(k) != slot - 1 && table[k].UserName == name)
                return Refuse("the name " + name + " is already used by slot " + std::to_string(k + 1));

        TUserRecord& r = table[static_cast<std::size_t>(slot - 1)];
        // A new account in the slot starts with fresh counters; an edited one keeps them.
        if (!(r.UserName == name)) MakeEmptyUserRecord(r);
        CopyUserRow(row, r);
        if (!Save(exitCode)) return exitCode;
        Say("slot " + std::to_string(slot) + ": " + name + " saved");
        return 0;
    }

    int Clear() {
        int slot = 0;
        if (!ParseSlot(args_[1], slot)) return Usage("SLOT must be a number from 1 to 250");
        TInstanceLock lock(c_.HomeFolder);
        int exitCode = 0;
        if (!LockHome(lock, exitCode) || !Load(exitCode)) return exitCode;
        // The slot is emptied whether or not it held an account, and the other slots stay as they
        // are.
        MakeEmptyUserRecord(store_.UserTable()[static_cast<std::size_t>(slot - 1)]);
        if (!Save(exitCode)) return exitCode;
        Say("slot " + std::to_string(slot) + " cleared");
        return 0;
    }

    int Anonymous(bool on) {
        // The user file is neither loaded nor saved here; only the user-dialog settings change,
        // though still under the lock.
        TInstanceLock lock(c_.HomeFolder);
        int exitCode = 0;
        if (!LockHome(lock, exitCode)) return exitCode;
        TOptions options;
        settings_.LoadUserDialog(options);
        // CheckBox1 is the anonymous-login setting that list prints.
        options.CheckBox1 = on;
        if (!settings_.SaveUserDialog(options)) return Refuse(settings_.LastError());
        Say(std::string("anonymous login ") + (on ? "on" : "off"));
        return 0;
    }

    const TUsersCommandContext& c_;
    const std::vector<std::string>& args_;
    TSettingsStore settings_;
    TUserStore store_;
};

}  // namespace

int RunUsersCommand(const TUsersCommandContext& context, const std::vector<std::string>& args) {
    return Command(context, args).Run();
}

const char* UsersCommandUsage() { return kUsage; }

}  // namespace vftp
