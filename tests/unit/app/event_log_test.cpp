/*
 * Tests the daily log writer: every line goes to the screen list, and with cb4 set also to a file
 * named after the day's short date, with separators turned into dashes. The first line written to
 * a day's file puts a header with date and time in front of it; later lines, and later runs on the
 * same day, append. SetUp installs a clock that reads the fixture's now, so names and headers are
 * predictable, and TearDown removes it. A file that cannot be written is reported on screen once
 * per failure spell and retried on each line.
 */
#include "app/event_log.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_folder.h"

namespace vftp {
namespace {

namespace fs = std::filesystem;

// %DATE% and %TIME% are filled in by Header.
const char* const kHeader =
    "The Vostral FTP Server Logfile\r\n"
    "******************************\r\n"
    "Date: %DATE% Time: %TIME%\r\n"
    " \r\n"
    "Start logging servermessages :\r\n"
    "________________________________\r\n"
    " \r\n"
    " \r\n";

std::string Header(const std::string& date, const std::string& time) {
    std::string h = kHeader;
    // 6 is the length of each placeholder.
    h.replace(h.find("%DATE%"), 6, date);
    h.replace(h.find("%TIME%"), 6, time);
    return h;
}

class EventLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(home.Path().empty());
        // The clock returns the now member itself, so a test moves time just by changing now.
        SetClockForTesting([this] { return now; });
        options.cb4 = true;
    }
    void TearDown() override { SetClockForTesting({}); }

    std::unique_ptr<TEventLog> MakeLog(const std::string& folder) {
        // Passes the fixture's own options, formats, letter and screen, so a later change to
        // letter shows up in the log's messages.
        return std::make_unique<TEventLog>(folder, options, formats, letter, screen);
    }
    std::string Read(const std::string& name) {
        std::ifstream in(home.Path() + "/" + name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> Files() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(home.Path())) names.push_back(entry.path().filename());
        return names;
    }

    test::TempFolder home{"vftp-log"};
    TOptions options;
    TDateFormats formats;
    char letter = 'G';
    TLineList screen;
    TDateTime now = EncodeDateTime(2026, 12, 8, 13, 45, 10, 0);
};

TEST_F(EventLogTest, WithoutTheOptionNothingReachesTheDisk) {
    options.cb4 = false;
    auto log = MakeLog(home.Path());
    log->WriteLog("one");
    log->WriteLog("two");
    EXPECT_EQ(screen.Lines(), (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(Files().empty());
}

TEST_F(EventLogTest, FirstLineOfTheDayWritesTheHeaderLaterLinesAndRunsAppend) {
    auto log = MakeLog(home.Path());
    log->WriteLog("first");
    now += 1.0 / 24;  // an hour later, same day
    log->WriteLog("Verfügbare IP: 10.0.0.7");
    // A new run on the same day appends to the same file without a header.
    auto again = MakeLog(home.Path() + "/");
    again->WriteLog("after restart");

    EXPECT_EQ(Files(), (std::vector<std::string>{"08-12-2026Log.TXT"}));
    EXPECT_EQ(Read("08-12-2026Log.TXT"),
              Header("08.12.2026", "13:45:10") + "first\r\nVerfügbare IP: 10.0.0.7\r\nafter restart\r\n");
    EXPECT_EQ(screen.Lines(), (std::vector<std::string>{"first", "Verfügbare IP: 10.0.0.7", "after restart"}));
}

TEST_F(EventLogTest, PastMidnightANewFileWithANewHeaderBegins) {
    now = EncodeDateTime(2026, 12, 8, 23, 59, 59, 0);
    auto log = MakeLog(home.Path());
    log->WriteLog("before");
    now = EncodeDateTime(2026, 12, 9, 0, 0, 1, 0);
    log->WriteLog("after");

    EXPECT_EQ(Read("08-12-2026Log.TXT"), Header("08.12.2026", "23:59:59") + "before\r\n");
    EXPECT_EQ(Read("09-12-2026Log.TXT"), Header("09.12.2026", "00:00:01") + "after\r\n");
}

TEST_F(EventLogTest, FileNameTurnsTheDateSeparatorsIntoDashes) {
    const struct {
        const char* format;
        const char* name;
    } cases[] = {
        {"dd.mm.yyyy", "08-12-2026Log.TXT"},   {"m/d/yyyy", "12-8-2026Log.TXT"},  {"d. m. yyyy", "8--12--2026Log.TXT"},
        {"yyyy\\mm\\dd", "2026-12-08Log.TXT"}, {"dd:mm,yy;", "08-12-26-Log.TXT"},
    };
    for (const auto& c : cases) {
        formats.ShortDate = c.format;
        auto log = MakeLog(home.Path());
        log->WriteLog(c.format);
        EXPECT_EQ(log->LogFilePath(now), home.Path() + "/" + c.name) << c.format;
        EXPECT_TRUE(fs::exists(home.Path() + "/" + c.name)) << c.format;
    }
    // One file for each format.
    EXPECT_EQ(Files().size(), std::size(cases));
}

TEST_F(EventLogTest, UnwritableFileIsReportedOnceAndRetried) {
    // A regular file where the log's folder should be: no permission bit lets even root through.
    const std::string blocker = home.Path() + "/blocker";
    std::ofstream(blocker) << "x";
    const std::string folder = blocker + "/logs";
    auto log = MakeLog(folder);
    log->WriteLog("one");
    log->WriteLog("two");
    log->WriteLog("three");

    // Four lines: the error is reported once, after the first line, and the later failures add
    // nothing but their own lines.
    ASSERT_EQ(screen.Count(), 4);
    EXPECT_EQ(screen[0], "one");
    // German message naming the full file path, with the reason following in parentheses.
    EXPECT_EQ(screen[1].rfind("Logdatei " + folder + "/08-12-2026Log.TXT (", 0), 0u) << screen[1];
    EXPECT_NE(screen[1].find("kann nicht geschrieben werden"), std::string::npos) << screen[1];
    EXPECT_EQ(screen[2], "two");
    EXPECT_EQ(screen[3], "three");

    // Once the folder can take it, the next line lands in a new file with its header.
    fs::remove(blocker);
    fs::create_directories(folder);
    log->WriteLog("four");
    std::ifstream in(folder + "/08-12-2026Log.TXT", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), Header("08.12.2026", "13:45:10") + "four\r\n");

    // A new failure after a success is reported again, in the language in force.
    letter = 'E';
    fs::remove_all(folder);
    log->WriteLog("five");
    // After a success, a new failure is reported again, here in English.
    ASSERT_EQ(screen.Count(), 7);
    EXPECT_EQ(screen[5], "five");
    EXPECT_EQ(screen[6].rfind("Log file " + folder + "/08-12-2026Log.TXT (", 0), 0u) << screen[6];
}

}  // namespace
}  // namespace vftp
