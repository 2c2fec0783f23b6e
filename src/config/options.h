// TOptions: the option model. Every setting the policy handlers read, kept under the names of the dialog
// controls that edit it, so the settings file keys (control + "_" + property) follow from the field names.
// The dialogs edit it live: a handler reads the value in force at the moment it decides.
#pragma once

#include <string>
#include <vector>

namespace vftp {

struct TOptions {
    // Options dialog.
    bool cb1 = false;              // brute force protection
    bool cb2 = false;              // automatic counter-measures (no effect)
    bool cb3 = true;               // refuse a second connection from one address
    bool cb4 = false;              // write the day's log file
    bool cb5 = false;              // disconnect idle clients
    std::string Edit1 = "0";       // maximum simultaneous users, 0 = unlimited
    std::string Edit2 = "10";      // idle minutes
    bool cb20 = false;             // serve the virtual text file
    std::string Edit3 = "Readme";  // its name without extension
    std::vector<std::string> Memo1 = {"Willkommen im Vostral FTP Server.", "", "Welcome to the Vostral FTP Server."};
    bool cb6 = false;                   // list the user's other roots
    std::vector<std::string> ListBox1;  // forbidden upload extensions, such as ".mp3"
    bool cb200 = false;                 // byte-based ratio
    bool cb201 = false;                 // file-based ratio
    std::vector<std::string> ListBox2;  // blocked client addresses
    bool logev = false;                 // a detail line for every client command

    // User dialog.
    bool CheckBox1 = false;  // anonymous login allowed

    // Language dialog.
    bool RadioButton1 = true;   // Deutsch
    bool RadioButton2 = false;  // English

    // Main window.
    bool StartMinimizedCheckBox = false;
};

}  // namespace vftp
