// Every reply text and line limit of the engine, in one place. "%s" and "%d" are filled by FormatReply.
#pragma once

namespace vftp::reply {

// The three leading digits of every text are the reply code clients act on; the words after them
// are for people.
inline constexpr const char* msgDftBanner = "220 FTP Server ready.";
// The dash after 220 opens a multi-line reply, which stays open until a line starting with "220 "
// follows.
inline constexpr const char* msgSessionBanner = "220-DARERAZ FTP Server ready";
// Sent in place of the session banner when MaxClients is exceeded, just before the engine closes
// that connection.
inline constexpr const char* msgTooMuchClients = "421 Too many users connected.";
// Filled with the keyword, or with the parameter text when a line has no keyword at all.
inline constexpr const char* msgCmdUnknown = "500 '%s': command not understood.";
// Placed into Answer by CheckLogin for any session whose state is not ftpcReady.
inline constexpr const char* msgNotLogged = "530 Please login with USER and PASS.";
inline constexpr const char* msgOverflow = "500 Command too long";

inline constexpr const char* msgPassRequired = "331 Password required for %s.";
inline constexpr const char* msgNoUser = "503 Login with USER first.";
inline constexpr const char* msgLogged = "230 User %s logged in.";
inline constexpr const char* msgLoginFailed = "530 Login incorrect.";

// The quotes around %s are escaped for C++, so the client receives the directory between plain
// double quotes.
inline constexpr const char* msgCWDSuccess = "250 CWD command successful. \"%s\" is current directory.";
inline constexpr const char* msgCWDFailed = "501 CWD failed. %s";
inline constexpr const char* msgCWDNoDir = "550 CWD Failed to change directory to %s";
// No reply code: this is detail text for inside another reply or exception, not a reply line of
// its own.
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
// A fixed system type, the same whatever host the engine runs on.
inline constexpr const char* msgSystem = "215 UNIX Type: L8";
// One string holding every FEAT line joined by CRLF. Feature lines start with a space, and "211
// END" closes the multi-line reply opened by "211-".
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

// Directory listings.
inline constexpr const char* msgDirOpen = "150 Opening data connection for directory list.";
// The text already puts a period after %s, so detail passed in should not end with one.
inline constexpr const char* msgDirFailed = "451 Failed: %s.";
// With msgMlstDone, brackets the MLST fact lines: "250-" opens the multi-line reply and "250 END"
// closes it.
inline constexpr const char* msgMlstFollows = "250-Listing %s";
inline constexpr const char* msgMlstDone = "250 END";
inline constexpr const char* msgMlstNotExists = "550 '%s': no such file or directory.";

// File management.
inline constexpr const char* msgDeleOk = "250 File '%s' deleted.";
inline constexpr const char* msgDeleFailed = "450 File '%s' can't be deleted.";
inline constexpr const char* msgDeleSyntax = "501 Syntax error in parameter.";
inline constexpr const char* msgDeleNotExists = "550 '%s': no such file or directory.";
inline constexpr const char* msgDeleDisabled = "550 Cannot delete.";
// 350 asks the client for a further command, here the RNTO that completes the rename.
inline constexpr const char* msgRnfrOk = "350 File exists, ready for destination name.";
inline constexpr const char* msgRnfrSyntax = "501 Syntax error is parameter.";
inline constexpr const char* msgRnfrNotExists = "550 '%s': no such file or directory.";
inline constexpr const char* msgRnfrDisabled = "500 Cannot RNFR.";
// Two %s, filled in order: the old name first, then the new one.
inline constexpr const char* msgRntoOk = "250 File '%s' renamed to '%s'.";
inline constexpr const char* msgRntoFailed = "450 File '%s' can't be renamed.";
inline constexpr const char* msgRntoSyntax = "501 Syntax error in parameter.";
inline constexpr const char* msgRntoAlready = "553 '%s': file already exists.";
inline constexpr const char* msgRntoNotExists = "550 '%s': no such file or directory.";
inline constexpr const char* msgRntoDisabled = "500 Cannot RNTO.";
inline constexpr const char* msgMkdOk = "257 '%s': directory created.";
inline constexpr const char* msgMkdFailed = "550 '%s': can't create directory.";
inline constexpr const char* msgMkdAlready = "550 '%s': file or directory already exists.";
inline constexpr const char* msgMkdSyntax = "501 Syntax error in parameter.";
inline constexpr const char* msgRmdOk = "250 '%s': directory removed.";
inline constexpr const char* msgRmdFailed = "550 '%s': can't remove directory.";
inline constexpr const char* msgRmdNotExists = "550 '%s': no such directory.";
inline constexpr const char* msgRmdSyntax = "501 Syntax error in parameter.";
inline constexpr const char* msgRmdDisabled = "500 Cannot remove directory.";
// %d is printed as a decimal integer.
inline constexpr const char* msgSizeOk = "213 %d";
inline constexpr const char* msgSizeFailed = "550 Command failed: %s.";
inline constexpr const char* msgSizeSyntax = "501 Syntax error in parameter.";
inline constexpr const char* msgSizeDisabled = "501 Permission Denied";
inline constexpr const char* msgSizeNotFound = "File not found";
// %s takes a time stamp such as the one FileUtcTimeStamp builds.
inline constexpr const char* msgMdtmOk = "213 %s";
inline constexpr const char* msgMdtmFailed = "550 %s";
// Detail text with no code; it fits the %s of msgMdtmFailed.
inline constexpr const char* msgMdtmUtcFailed = "UTC File time retrieval failed";
inline constexpr const char* msgMdtmSyntax = "501 Syntax error in MDTM/MFMT parameter.";
inline constexpr const char* msgMdtmNotExists = "550 '%s': no such file or directory.";
inline constexpr const char* msgMdtmChangeFailed = "550 MDTM/MFMT cannot change date/time on this server";
// MDTM and MFMT report the same change with different codes, 253 and 213, although both keywords
// are registered to CommandMDTM.
inline constexpr const char* msgMdtmChangeOk = "253 Date/time changed OK";
inline constexpr const char* msgMfmtChangeOk = "213 Date/time changed OK";
inline constexpr const char* msgMfmtDisabled = "501 Permission Denied";
inline constexpr const char* msgMd5Ok = "251 \"%s\" %s";
inline constexpr const char* msgMd5NotFound = "550 '%s': no such file.";
inline constexpr const char* msgMd5Failed = "550 MD5 SUM failed : '%s'.";
inline constexpr const char* msgMd5Disabled = "500 Cannot RETR.";

// Data connections.
inline constexpr const char* msgPortSuccess = "200 Port command successful.";
inline constexpr const char* msgPortFailed = "501 Invalid PORT command.";
// Loopback passive reply: the two %d are the port's high and low byte, so port 50000 is sent as
// 195,80 (195 × 256 + 80).
inline constexpr const char* msgPasvLocal = "227 Entering Passive Mode (127,0,0,1,%d,%d).";
// Four address bytes, then the port's high and low byte, the same layout ParsePortCommand reads
// for PORT.
inline constexpr const char* msgPasvRemote = "227 Entering Passive Mode (%d,%d,%d,%d,%d,%d).";
inline constexpr const char* msgPasvExcept = "500 PASV exception: '%s'.";
inline constexpr const char* msgAborSuccess = "225 ABOR command successful.";
inline constexpr const char* msgNoPasvPorts = "No available PASV Ports";
inline constexpr const char* msgInvalidPasvIp = "Invalid PASV IP Address";
// %d takes the rejected range size; like the three texts around it, this is detail text with no
// reply code.
inline constexpr const char* msgPasvSizeInvalid = "Invalid PasvPortRangeSize %d.";
inline constexpr const char* msgPasvSizeInUse = "Unable to change PasvPortRangeSize when port is in use.";
inline constexpr const char* msgPasvStartInvalid = "Invalid PasvPortRangeStart %d.";
inline constexpr const char* msgPasvStartInUse = "Unable to change PasvPortRangeStart when port is in use.";
// Not a reply: a service name, the one systems list for the FTP data port.
inline constexpr const char* kFtpDataService = "ftp-data";

// File transfers.
inline constexpr const char* msgRetrOpen = "150 Opening data connection for %s.";
inline constexpr const char* msgRetrDisabled = "500 Cannot RETR.";
inline constexpr const char* msgRetrFailed = "501 Cannot RETR. %s";
inline constexpr const char* msgRetrSuccess = "226 File sent ok";
inline constexpr const char* msgStorDisabled = "501 Permission Denied";
inline constexpr const char* msgStorFailed = "501 Cannot STOR. %s";
inline constexpr const char* msgStorSuccess = "226 File received ok";
// 426 tells the client that the data connection closed and the transfer was cut short; %s gives
// the reason.
inline constexpr const char* msgStorAborted = "426 Connection closed; %s.";
inline constexpr const char* msgStorError = "426 Connection closed; transfer aborted. Error %s";
inline constexpr const char* msgStouSuccess = "250 '%s': file created.";
inline constexpr const char* msgStouFailed = "501 Cannot STOU. %s";
// The two blanks after the period are part of the text; %s is the file name and %d the offset.
inline constexpr const char* msgAppeReady = "150 APPE supported.  Ready to append file \"%s\" at offset %d.";
inline constexpr const char* msgAppeDisabled = "500 Cannot APPE.";
inline constexpr const char* msgAppeFailed = "550 APPE failed.";
// %d echoes the offset the client asked to resume at.
inline constexpr const char* msgRestOk = "350 REST supported. Ready to resume at byte offset %d.";
inline constexpr const char* msgRestZero = "501 Required byte offset parameter bad or missing.";
inline constexpr const char* msgRestFailed = "501 Syntax error in parameter: %s.";
inline constexpr const char* msgTransferOk = "Transfer Ok";
inline constexpr const char* msgAborRequested = "ABORT requested by client";
inline constexpr const char* msgResumeFailed = "Unable to set resume position in local file";
inline constexpr const char* msgRetrFileNotFound = "File not found: \"%s\"";
// Ends in a space, so error detail can be appended directly; the same holds for the two prefixes
// below.
inline constexpr const char* msgDataConnError = "Client data socket connection Error - ";
inline constexpr const char* msgSendError = "Send Error - ";
inline constexpr const char* msgRetrSocketError = "Error - ";
// Not among the original texts: a data connection that ended before its transfer did (a download the client
// closed early, a pending transfer whose listener a new PASV replaced), and a transfer command sent while
// another transfer still holds the data connection.
inline constexpr const char* msgDataClosedEarly = "Data connection closed before the end of the transfer";
inline constexpr const char* msgDataBusy = "Data connection in use by another transfer";
// %s takes the directory in which no unique name could be made.
inline constexpr const char* msgStouNoName = "Cannot create a unique file in \"%s\"";

// Exception texts of the engine.
inline constexpr const char* msgTooManyCommands = "Too many command";
// Prefixed to the socket's short error text when the listener reports a failed session.
inline constexpr const char* msgSessionAvailableError = "Session Available Error - ";
// No reply code: like the two above, this is an exception text rather than a client reply.
inline constexpr const char* msgDataInBuffer = "Data in buffer, can't change size";

}  // namespace vftp::reply
