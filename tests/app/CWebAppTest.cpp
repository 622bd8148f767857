/*
 * Tests the application object: which object the launcher context reads as objects come and go,
 * the single-instance lock against another process, the quit hook, logging of window destruction,
 * and the icon and caption the message box wrapper adds.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <vector>

#include "app/AfxMessageBox.h"
#include "app/CWebApp.h"
#include "foundation/LauncherContext.h"
#include "foundation/Logger.h"
#include "platform/MessageBox.h"
#include "platform/SingleInstanceLock.h"
#include "support/LogFile.h"
#include "support/TestLauncherContext.h"
#include "testkit/ChildRun.h"
#include "testkit/TempDir.h"

// An application object that is gone is no longer read as the launcher context, and one
// that is not the registered context withdraws nothing.
TEST(CWebAppContext, ADestroyedApplicationObjectIsNoLongerTheContext) {
    auto app = std::make_unique<CWebApp>();
    auto other = std::make_unique<CWebApp>();
    const ILauncherContext* const appContext = app.get();
    const ILauncherContext* const otherContext = other.get();
    // The most recently made object is the context, and destroying the earlier one leaves that
    // unchanged.
    EXPECT_EQ(&GetLauncherContext(), otherContext);
    app.reset();
    EXPECT_EQ(&GetLauncherContext(), otherContext);
    other.reset();
    // Once both objects are gone, a fallback context answers with the test program's name.
    const ILauncherContext& now = GetLauncherContext();
    ASSERT_NE(&now, appContext);
    ASSERT_NE(&now, otherContext);
    EXPECT_STREQ(now.GetAppName(), "app_tests");
    // The logger is reopened so that logging after the objects are gone still reaches the file
    // read below.
    Logger::GetInstance()->Reopen();
    LogInfo("after", "F::G");
    EXPECT_NE(CloseAndReadLog().find("] after\n"), std::string::npos);
}

TEST(CWebAppSingleInstance, AloneTheLauncherTakesTheLock) {
    CWebApp app;
    // False means no other instance holds the lock, and the lock is then kept in m_hMutex.
    EXPECT_FALSE(app.CheckSingleInstance());
    ASSERT_NE(app.m_hMutex, nullptr);
    // Held for the life of the object: a further launcher sees it.
    EXPECT_TRUE(platform::SingleInstanceLock("Velkar").HeldElsewhere());
}

TEST(CWebAppSingleInstance, AnotherLauncherHoldingTheLockIsSeen) {
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    // The child takes the lock and reports 'y' if no one else held it. It then blocks on the
    // release pipe, so it keeps the lock until the parent closes its write end.
    ChildRun other([&] {
        // The child closes its inherited write end, so the parent's close is the last one and the
        // child's read then returns at end of file.
        close(release[1]);
        platform::SingleInstanceLock lock("Velkar");
        char byte = lock.HeldElsewhere() ? 'n' : 'y';
        (void)!write(ready[1], &byte, 1);
        (void)!read(release[0], &byte, 1);
        return 0;
    });
    char byte = 0;
    // Waiting for the byte makes sure the child holds the lock before the application checks.
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');

    CWebApp app;
    EXPECT_TRUE(app.CheckSingleInstance());
    // The handle is set even when another process holds the lock.
    EXPECT_NE(app.m_hMutex, nullptr);

    close(release[1]);
    ASSERT_EQ(other.Wait(std::chrono::seconds(60)), 0);
    // Once the other launcher is gone, a new start runs alone.
    CWebApp next;
    // The first object's handle is dropped first, so the new check finds no holder in this process
    // either.
    app.m_hMutex.reset();
    EXPECT_FALSE(next.CheckSingleInstance());
}

TEST(CWebAppMainWindow, QuitEndsTheRunTheWindowRegistered) {
    CWebApp app;
    // Without a hook, Quit does nothing. The hook set afterwards counts only the later call, so
    // the count is 1.
    app.Quit();
    int quits = 0;
    app.SetQuitHook([&] { ++quits; });
    app.Quit();
    EXPECT_EQ(quits, 1);
}

TEST(CWebAppMainWindow, DestroyIsLogged) {
    // The global application object is used here, as the running launcher would use it.
    theApp.OnWndDestroy();
    const std::string log = CloseAndReadLog();
    EXPECT_NE(log.find("[INFO][CWebApp::OnWndDestroy::"), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with("] wnd destory\n")) << log;
}

TEST(AfxMessageBox, AddsTheFrameworkIconAndTheAppNameCaption) {
    using namespace platform;
    struct Case {
        unsigned type;
        unsigned shown;
    };
    const std::vector<Case> cases = {
        {MB_OK, MB_OK | MB_ICONEXCLAMATION},
        {MB_YESNO, MB_YESNO | MB_ICONQUESTION},
        {MB_OK | MB_ICONINFORMATION, MB_OK | MB_ICONINFORMATION},
        {MB_YESNO | MB_ICONERROR, MB_YESNO | MB_ICONERROR},
    };
    for (const Case& c : cases) {
        std::string caption;
        unsigned shown = 0;
        // The handler takes the place of a shown box and records the title and type it received.
        SetMessageBoxHandler([&](const std::string&, const std::string& title, unsigned type) {
            caption = title;
            shown = type;
            return IDOK;
        });
        EXPECT_EQ(AfxMessageBox("text", c.type), IDOK);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(caption, theApp.GetAppName());
    }
    // Cleared, because the handler's captures refer to this loop's locals.
    SetMessageBoxHandler(nullptr);
}

// The caption is the running program's name, also where no application object is at hand.
TEST(AfxMessageBox, TheCaptionIsTheLauncherContextsProgramName) {
    // The context is replaced with a test context under another program name, and the caption
    // follows the context rather than theApp.
    TestLauncherContext::Get().NameProgram("Launcher2");
    SetLauncherContext(&TestLauncherContext::Get());
    std::string caption;
    platform::SetMessageBoxHandler([&](const std::string&, const std::string& title, unsigned) {
        caption = title;
        return platform::IDOK;
    });
    AfxMessageBox("text", platform::MB_OK);
    platform::SetMessageBoxHandler(nullptr);
    EXPECT_EQ(caption, "Launcher2");
}
