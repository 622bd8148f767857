/*
 * Checks that EndpointAddress returns the built-in addresses unchanged until SetServerHostForTests
 * names a host, and then puts that host in front of their paths. An address that is not built in
 * stays as given, and an empty host restores the built-in ones.
 */
#include <gtest/gtest.h>

#include "foundation/Constants.h"
#include "foundation/EndpointAddress.h"
#include "settings/ServerHostForTests.h"

TEST(EndpointAddress, BuiltInServerUnlessTestsMoveIt) {
    EXPECT_EQ(EndpointAddress(g_strConfigUrl), g_strConfigUrl);

    SetServerHostForTests("http://127.0.0.1:4321");
    EXPECT_EQ(EndpointAddress(g_strConfigUrl),
              "http://127.0.0.1:4321/api/tevra/dizidor/pelisand/client_config_pelisand.php");
    EXPECT_EQ(EndpointAddress(g_strErrorUrl), "http://127.0.0.1:4321/api/laucher_error.php");
    EXPECT_EQ(EndpointAddress(g_strInfoUrl), "http://127.0.0.1:4321/api/laucher_info.php");
    EXPECT_EQ(EndpointAddress("http://elsewhere.invalid/x"), "http://elsewhere.invalid/x");

    SetServerHostForTests("");
    EXPECT_EQ(EndpointAddress(g_strInfoUrl), g_strInfoUrl);
}
