#include <gtest/gtest.h>

#include "cli_print.h"
#include "test_host.h"

using testhost::Response;

TEST(Listing, WorkedExample)
{
    Response rsp;
    rsp.key("/show/interfaces/interface", "eth0")
        .item("/show/interfaces/interface/speed", "100")
        .item("/show/interfaces/interface/description", "uplink")
        .key("/show/interfaces/interface", "eth1")
        .item("/show/interfaces/interface/speed", "10")
        .key("/show/interfaces/interface/unit", "0")
        .item("/show/interfaces/interface/unit/address", "10.0.0.1")
        .key("/show/interfaces/interface/unit/vlan", "5")
        .item("/show/interfaces/interface/unit/vlan/tag", "outer");
    EXPECT_EQ(testhost::show_plain(rsp),
              "\n"
              "interface eth0\n"
              "  speed is 100, description is uplink\n"
              "\n"
              "interface eth1\n"
              "  speed is 10\n"
              "  unit 0\n"
              "    address is 10.0.0.1\n"
              "    vlan 5\n"
              "      tag is outer\n"
              "\n");
    EXPECT_TRUE(testhost::violations().empty());
}
