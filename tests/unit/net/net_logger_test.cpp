/*
 * Checks TNetLogger: the option bit mask and CheckLogOptions, delivery to the event destination
 * with an optional clock stamp, the file destination in append and overwrite modes, switching
 * files by name, the exception when no file name is set, and the shutdown line a TWSocket writes
 * through its logger. The stamp tests replace the clock through SetClockForTesting and restore it
 * afterwards. File tests use a fixture that gives each test its own temporary folder.
 */
#include "net/net_logger.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "loop_runner.h"
#include "net/wsocket.h"
#include "platform/date_time.h"

#include "support/temp_folder.h"

namespace vftp {
namespace {

namespace fs = std::filesystem;

// Read opens the file in binary mode, so the CR LF line ends are compared exactly as written.
class NetLoggerFile : public ::testing::Test {
protected:
    test::TempFolder temp{"vftp-netlog"};
    fs::path dir = temp.Path();
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

TEST(NetLogger, WantsOnlyOptionsInItsSetAndNothingWithoutLogger) {
    TNetLogger logger;
    // Each option is one bit, 1 shifted by its position: loDestEvent is bit 0 and loProtSpecDump
    // bit 12. A null logger never wants anything.
    logger.LogOptions = LogOptionBit(TLogOption::loWsockErr) | LogOptionBit(TLogOption::loDestEvent);
    EXPECT_TRUE(CheckLogOptions(&logger, TLogOption::loWsockErr));
    EXPECT_FALSE(CheckLogOptions(&logger, TLogOption::loWsockInfo));
    EXPECT_FALSE(CheckLogOptions(nullptr, TLogOption::loWsockErr));
    EXPECT_EQ(LogOptionBit(TLogOption::loDestEvent), 1u);
    EXPECT_EQ(LogOptionBit(TLogOption::loProtSpecDump), 1u << 12);
}

TEST(NetLogger, EventDestinationGetsLineWithOptionalStamp) {
    TNetLogger logger;
    std::vector<std::pair<TLogOption, std::string>> lines;
    logger.OnNetLogEvent = [&](TNetLogger&, TLogOption o, const std::string& t) { lines.emplace_back(o, t); };
    logger.LogOptions = LogOptionBit(TLogOption::loDestEvent);
    // DoDebugLog delivers the line with its option even though loWsockErr is not in LogOptions;
    // filtering by kind is left to CheckLogOptions.
    logger.DoDebugLog(nullptr, TLogOption::loWsockErr, "plain");
    logger.LogOptions |= LogOptionBit(TLogOption::loAddStamp);
    logger.DoDebugLog(nullptr, TLogOption::loWsockInfo, "stamped");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].first, TLogOption::loWsockErr);
    EXPECT_EQ(lines[0].second, "plain");
    EXPECT_TRUE(std::regex_match(lines[1].second, std::regex(R"(\d\d:\d\d:\d\d:\d\d\d stamped)"))) << lines[1].second;
}

TEST(NetLogger, StampIsTheClockTimeWithMilliseconds) {
    struct Case {
        int hour, minute, second, msec;
        const char* stamp;
    };
    const Case cases[] = {
        {9, 5, 7, 3, "09:05:07:003 line"},
        {23, 59, 58, 999, "23:59:58:999 line"},
    };
    for (const Case& c : cases) {
        // The stamp is hours, minutes and seconds padded to two digits and milliseconds to three,
        // all joined by colons. The override is cleared before the assertion so later tests see
        // the real clock.
        SetClockForTesting([&c] { return EncodeDateTime(2024, 3, 4, c.hour, c.minute, c.second, c.msec); });
        TNetLogger logger;
        std::string got;
        logger.OnNetLogEvent = [&](TNetLogger&, TLogOption, const std::string& t) { got = t; };
        logger.LogOptions = LogOptionBit(TLogOption::loDestEvent) | LogOptionBit(TLogOption::loAddStamp);
        logger.DoDebugLog(nullptr, TLogOption::loWsockInfo, "line");
        SetClockForTesting({});
        EXPECT_EQ(got, c.stamp);
    }
}

TEST_F(NetLoggerFile, FileDestinationAppendsOrOverwritesWithCrLf) {
    // Written with LF-free content so the append check sees exactly one earlier line.
    fs::path file = dir / "net.log";
    { std::ofstream(file) << "old\r\n"; }
    {
        // Each logger lives in its own scope, so the file is read only after the logger is
        // destroyed.
        TNetLogger logger;
        logger.LogOptions = LogOptionBit(TLogOption::loDestFile);
        logger.SetLogFileName(file.string());
        logger.DoDebugLog(nullptr, TLogOption::loWsockErr, "one");
        logger.DoDebugLog(nullptr, TLogOption::loWsockErr, "two");
    }
    // Without LogFileOption the file is opened for appending, and every line ends in CR LF.
    EXPECT_EQ(Read(file), "old\r\none\r\ntwo\r\n");
    {
        TNetLogger logger;
        logger.LogOptions = LogOptionBit(TLogOption::loDestFile);
        logger.LogFileOption = TLogFileOption::lfoOverwrite;
        logger.SetLogFileName(file.string());
        logger.DoDebugLog(nullptr, TLogOption::loWsockErr, "fresh");
    }
    EXPECT_EQ(Read(file), "fresh\r\n");
}

TEST_F(NetLoggerFile, ChangingTheNameMovesOnToTheNewFile) {
    TNetLogger logger;
    logger.LogOptions = LogOptionBit(TLogOption::loDestFile);
    logger.SetLogFileName((dir / "a.log").string());
    logger.DoDebugLog(nullptr, TLogOption::loWsockErr, "to a");
    // After the rename, later lines go only to the new file and the old one keeps what it had.
    logger.SetLogFileName((dir / "b.log").string());
    logger.DoDebugLog(nullptr, TLogOption::loWsockErr, "to b");
    EXPECT_EQ(Read(dir / "a.log"), "to a\r\n");
    EXPECT_EQ(Read(dir / "b.log"), "to b\r\n");
}

// With loDestFile set and no name given, the first log call throws ELoggerException.
TEST(NetLogger, FileDestinationWithoutNameRaises) {
    TNetLogger logger;
    logger.LogOptions = LogOptionBit(TLogOption::loDestFile);
    try {
        logger.DoDebugLog(nullptr, TLogOption::loWsockErr, "x");
        ADD_FAILURE() << "no exception";
    } catch (const ELoggerException& e) {
        EXPECT_EQ(std::string(e.what()), "File name empty");
    }
}

TEST(NetLogger, SocketLogsItsShutdownOnlyWhenInformationIsWanted) {
    EventLoop loop;
    test::RawListener server;
    TNetLogger logger;
    std::vector<std::string> lines;
    logger.OnNetLogEvent = [&](TNetLogger&, TLogOption, const std::string& t) { lines.push_back(t); };
    // loWsockErr alone does not cover the shutdown line; only loWsockInfo makes the socket write
    // it.
    logger.LogOptions = LogOptionBit(TLogOption::loDestEvent) | LogOptionBit(TLogOption::loWsockErr);
    TWSocket s(loop);
    s.NetLogger = &logger;
    s.Name = "DataSocket";
    s.SetAddr("127.0.0.1");
    s.SetPort(server.PortText());
    s.Connect();
    ASSERT_TRUE(test::RunUntil(loop, [&] { return s.State() == TSocketState::wsConnected; }));
    s.Shutdown(1);
    EXPECT_TRUE(lines.empty());
    logger.LogOptions |= LogOptionBit(TLogOption::loWsockInfo);
    // The handle is read before Close because the logged line names it and Close leaves the socket
    // without one.
    int fd = s.HSocket();
    s.Close();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "DataSocket TCustomWSocket.Shutdown 1 " + std::to_string(fd));
}

}  // namespace
}  // namespace vftp
