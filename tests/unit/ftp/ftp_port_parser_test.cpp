// The PORT parameter reader: numbers, separators, blanks, missing and extra numbers, bytes above 255.
#include "ftp/ftp_port_parser.h"

#include <gtest/gtest.h>

namespace vftp {
namespace {

struct PortCase {
    const char* params;
    bool ok;
    const char* address;
    int port;
};

class PortParser : public ::testing::TestWithParam<PortCase> {};

TEST_P(PortParser, Reads) {
    const PortCase& c = GetParam();
    auto target = ParsePortCommand(c.params);
    ASSERT_EQ(target.has_value(), c.ok);
    if (!c.ok) return;
    EXPECT_EQ(target->Address, c.address);
    EXPECT_EQ(target->Port, c.port);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PortParser,
    ::testing::Values(PortCase{"192,168,1,5,4,1", true, "192.168.1.5", 1025},
                      PortCase{"192,168,1,5,4", true, "192.168.1.5", 1024},  // missing numbers are 0
                      PortCase{"1,2,3,4,5,6,7", true, "1.2.3.4", 1286},      // behind the sixth: ignored
                      PortCase{" 127 ,\t0, 0 ,1 , 255 , 255 ", true, "127.0.0.1", 65535},
                      PortCase{"127,000,0,01,0,21", true, "127.0.0.1", 21}, PortCase{"", true, "0.0.0.0", 0},
                      PortCase{"127,0,0,1,,5", true, "127.0.0.1", 5}, PortCase{"a,b", false, "", 0},
                      PortCase{"127.0.0.1,4,1", false, "", 0}, PortCase{"127,0,0,1,4,1x", false, "", 0},
                      PortCase{"127,0,0,1,4 1", false, "", 0}, PortCase{"-127,0,0,1,4,1", false, "", 0},
                      PortCase{"256,0,0,1,4,1", false, "", 0}, PortCase{"127,0,0,1,256,1", false, "", 0},
                      PortCase{"127,0,0,1,4,256", false, "", 0},
                      // A run of digits that would wrap a 32-bit value into a valid byte stays invalid.
                      PortCase{"4294967423,0,0,1,4,1", false, "", 0},
                      PortCase{"127,0,0,1,4,99999999999999999999", false, "", 0}));

}  // namespace
}  // namespace vftp
