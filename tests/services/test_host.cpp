/*
 * Checks the service basics: Exception::Abort() marks a user stop while a message with a help
 * context does not, Host() answers with built-in defaults until a TestHost is installed through
 * ScopedHost, and ProgramFolder follows the temporary home that TempHome sets up.
 */
#include <gtest/gtest.h>

#include "Exception.h"
#include "Host.h"
#include "Paths.h"
#include "TestHost.h"

TEST(Exception, EmptyMessageIsTheUsersStop) {
    EXPECT_TRUE(Exception::Abort().IsAbort());
    Exception e("Error XML file: a.xml", 1003);
    EXPECT_FALSE(e.IsAbort());
    EXPECT_EQ(e.Message(), "Error XML file: a.xml");
    EXPECT_EQ(e.HelpContext(), 1003);
}

TEST(Host, NullHostUntilOneIsInstalled) {
    EXPECT_FALSE(Host().IsTraceHDLC());
    EXPECT_EQ(Host().SerialDevicePath(1), "/dev/ttyS0");
    EXPECT_EQ(Host().TibenServer(1).BindPort, 20000);
    EXPECT_EQ(Host().TibenServer(2).BindPort, 30000);
    TestHost host;
    {
        ScopedHost installed(host);
        host.traceHdlc = true;
        EXPECT_TRUE(Host().IsTraceHDLC());
        Host().ReportMessage("HDLC -> 7E", clWindow, 0);
        EXPECT_TRUE(host.Logged("HDLC ->"));
    }
    // The ScopedHost has gone out of scope, so the built-in defaults answer again.
    EXPECT_FALSE(Host().IsTraceHDLC());
}

TEST(Paths, ProgramFolderFollowsTheEnvironment) {
    TempHome home;
    EXPECT_EQ(ProgramFolder(), home.path());
    EXPECT_EQ(JoinPath(home.path(), "meters"), home.path() + "/meters");
}
