// Every reply text and line limit of the engine, in one place. "%s" and "%d" are filled by FormatReply.
#pragma once

namespace vftp::reply {

inline constexpr const char* msgDftBanner = "220 FTP Server ready.";
inline constexpr const char* msgSessionBanner = "220-DARERAZ FTP Server ready";
inline constexpr const char* msgTooMuchClients = "421 Too many users connected.";
inline constexpr const char* msgCmdUnknown = "500 '%s': command not understood.";
inline constexpr const char* msgNotLogged = "530 Please login with USER and PASS.";
inline constexpr const char* msgOverflow = "500 Command too long";

inline constexpr const char* msgPassRequired = "331 Password required for %s.";
inline constexpr const char* msgNoUser = "503 Login with USER first.";
inline constexpr const char* msgLogged = "230 User %s logged in.";
inline constexpr const char* msgLoginFailed = "530 Login incorrect.";

inline constexpr const char* msgCWDSuccess = "250 CWD command successful. \"%s\" is current directory.";
inline constexpr const char* msgCWDFailed = "501 CWD failed. %s";
inline constexpr const char* msgCWDNoDir = "550 CWD Failed to change directory to %s";
inline constexpr const char* msgNoPermission = "No permission";
inline constexpr const char* msgPWDSuccess = "257 \"%s\" is current directory.";

inline constexpr const char* msgQuit = "221 Goodbye.";
inline constexpr const char* msgNoopOk = "200 Ok. Parameter was '%s'.";
inline constexpr const char* msgTypeOk = "200 Type set to %s.";
inline constexpr const char* msgTypeFailed = "500 'TYPE %s': command not understood.";
inline constexpr const char* msgModeOK = "200 MODE Ok";
inline constexpr const char* msgModeSyntax = "501 Missing argument for MODE";
inline constexpr const char* msgModeNotS = "502 MODE other than S not supported";
inline constexpr const char* msgStruOk = "200 Ok. STRU parameter '%s' ignored.";
inline constexpr const char* msgSystem = "215 UNIX Type: L8";
inline constexpr const char* msgFeatFollows =
    "211-Extensions supported:\r\n"
    " SIZE\r\n"
    " REST STREAM\r\n"
    " MDTM\r\n"
    " MDTM YYYYMMDDHHMMSS[+-TZ] filename\r\n"
    " MLST size*;type*;perm*;create*;modify*;\r\n"
    " MFMT\r\n"
    " MD5\r\n"
    "211 END";

// Exception texts of the engine.
inline constexpr const char* msgTooManyCommands = "Too many command";
inline constexpr const char* msgSessionAvailableError = "Session Available Error - ";
inline constexpr const char* msgDataInBuffer = "Data in buffer, can't change size";

}  // namespace vftp::reply
