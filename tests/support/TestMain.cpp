// Every test runs with a fresh account of its own (HOME and the XDG folders, empty) and
// the launcher's process-wide state as a new process has it: under CTest each test has a
// process of its own, run plainly a program's tests share one.
#include <gtest/gtest.h>

#include <memory>

#include "support/DisplayHold.h"
#include "support/LauncherState.h"
#include "support/TempDir.h"

namespace {

class FreshStatePerTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        m_home = std::make_unique<TempDir>("velkar-test-home");
        UseFreshAccount(m_home->Path(), m_runtime.Path());
        ResetLauncherState();
    }

    // The account stays until the next test: threads and children of this one may
    // still write to it.
    std::unique_ptr<TempDir> m_home;
    // The runtime folder belongs to the session, not the account: it lasts as long as the
    // process, like the launcher's folders made there once per process.
    TempDir m_runtime{"velkar-test-run"};
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!::testing::GTEST_FLAG(list_tests)) {
        HoldTestDisplay();
    }
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStatePerTest);
    return RUN_ALL_TESTS();
}
