#include "support/FreshStateRun.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/DisplayHold.h"
#include "support/LauncherState.h"
#include "testkit/TempDir.h"

namespace {

class FreshStatePerTest : public ::testing::EmptyTestEventListener {
public:
    explicit FreshStatePerTest(void (*resetState)()) : m_resetState(resetState) {}

private:
    void OnTestStart(const ::testing::TestInfo&) override {
        m_home = std::make_unique<TempDir>("velkar-test-home");
        UseFreshAccount(m_home->Path(), m_runtime.Path());
        m_resetState();
    }

    void (*m_resetState)();
    // The account stays until the next test: threads and children of this one may
    // still write to it.
    std::unique_ptr<TempDir> m_home;
    // The runtime folder belongs to the session, not the account: it lasts as long as the
    // process, like the launcher's folders made there once per process.
    TempDir m_runtime{"velkar-test-run"};
};

}  // namespace

int RunTestsWithFreshState(int argc, char** argv, void (*resetState)()) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!::testing::GTEST_FLAG(list_tests)) {
        HoldTestDisplay();
    }
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStatePerTest(resetState));
    return RUN_ALL_TESTS();
}
