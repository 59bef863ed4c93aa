#include <gtest/gtest.h>

#include "cli_print.h"
#include "test_host.h"

using testhost::Response;

TEST(Table, InterfaceSpeedDescription)
{
    Response rsp;
    rsp.key("/show/interfaces/interface/interface", "eth0")
        .item("/show/interfaces/interface/speed", "100")
        .item("/show/interfaces/interface/description", "uplink")
        .key("/show/interfaces/interface/interface", "eth1")
        .item("/show/interfaces/interface/speed", "10");
    EXPECT_EQ(testhost::show_table(rsp),
              "Interface   Speed   Description   \n"
              "---------   -----   -----------   \n"
              "eth0        100     uplink        \n"
              "eth1        10      -             \n"
              "\n");
    EXPECT_TRUE(testhost::violations().empty());
}
