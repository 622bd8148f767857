#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "app/window/CWebDlg.h"
#include "install/progress/ProgressChannel.h"
#include "install/progress/ReportShapes.h"
#include "support/RecordingWindow.h"

namespace {

// A main window whose UI thread is busy: it counts wake-ups and can refuse them.
class BusyWindow : public IProgressWindow {
public:
    bool PostProgressWake() override {
        ++m_nAttempts;
        return !m_bFailWakes;
    }

    int m_nAttempts = 0;
    bool m_bFailWakes = false;
};

ProgressRequest Percent(int percent) { return UpdateProgressRequest{"", "", percent, 0}; }

std::vector<int> TakeAllPercents(ProgressChannel& channel) {
    std::vector<int> percents;
    ProgressRequest request;
    while (channel.Take(request)) {
        percents.push_back(std::get<UpdateProgressRequest>(request).m_nPercent);
    }
    return percents;
}

}  // namespace

TEST(ProgressSink, ReportShapesArePerformedInCallOrder) {
    struct Case {
        const char* name;
        void (*report)();
        std::vector<ProgressRequest> performed;
    };
    const ShowControlsRequest firstText{SW_HIDE, SW_SHOW, SW_HIDE, SW_HIDE};
    const ShowControlsRequest progressTexts{SW_HIDE, SW_HIDE, SW_SHOW, SW_SHOW};
    const std::vector<Case> cases = {
        {"failure", [] { ReportFailure("更新失败,请检查网络"); },
         {UpdateProgressRequest{"更新失败,请检查网络", "", 0, 0}, firstText}},
        {"completion", [] { ReportCompletion(); },
         {UpdateProgressRequest{"更新已完成", "", 0, 0}, firstText, SetReadyRequest{}}},
        {"download", [] { ReportDownloadProgress(37, "37%"); },
         {UpdateProgressRequest{"", "37%", 37, 1}, progressTexts}},
        {"extraction", [] { ReportExtractionProgress(66, "2/3"); },
         {UpdateProgressRequest{"", "2/3", 66, 0}, progressTexts}},
    };
    for (const Case& c : cases) {
        RecordingWindow window;
        c.report();
        EXPECT_EQ(window.Performed(), c.performed) << c.name;
    }
}

TEST(ProgressSink, ProgressBarNeverShows) {
    RecordingWindow window;
    CWebDlg::ShowControls(SW_SHOW, SW_HIDE, SW_SHOW, SW_SHOW);
    CWebDlg::ShowControls(SW_SHOW, SW_SHOW, SW_SHOW, SW_SHOW);
    CWebDlg::InitWebBrower();
    EXPECT_EQ(window.Performed(),
              (std::vector<ProgressRequest>{ShowControlsRequest{SW_HIDE, SW_HIDE, SW_SHOW, SW_SHOW},
                                            ShowControlsRequest{SW_HIDE, SW_SHOW, SW_SHOW, SW_SHOW},
                                            InitWebBrowerRequest{}}));
}

TEST(ProgressSink, CallsWhileNoWindowIsOpenDoNothing) {
    ReportCompletion();
    {
        RecordingWindow window;
        CWebDlg::InitWebBrower();
        EXPECT_EQ(window.Performed(), std::vector<ProgressRequest>{InitWebBrowerRequest{}});
    }
    ReportDownloadProgress(50, "50%");
    RecordingWindow reopened;
    EXPECT_TRUE(reopened.Performed().empty());
}

TEST(ProgressChannel, ThousandReportsAfterOneWakeUpComeOldestFirst) {
    ProgressChannel channel;
    BusyWindow window;
    channel.Open(&window);
    std::vector<int> expected;
    for (int i = 0; i < 1000; ++i) {
        channel.Post(Percent(i));
        expected.push_back(i);
    }
    EXPECT_EQ(window.m_nAttempts, 1);
    EXPECT_EQ(TakeAllPercents(channel), expected);

    // The empty Take ended that wake-up: the next request wakes the window again.
    channel.Post(Percent(1000));
    EXPECT_EQ(window.m_nAttempts, 2);
    EXPECT_EQ(TakeAllPercents(channel), std::vector<int>{1000});
}

TEST(ProgressChannel, ClosedChannelDropsQueuedAndLaterRequests) {
    ProgressChannel channel;
    BusyWindow window;
    channel.Post(Percent(1));
    EXPECT_EQ(window.m_nAttempts, 0);

    channel.Open(&window);
    channel.Post(Percent(2));
    channel.Post(Percent(3));
    channel.Close();
    channel.Post(Percent(4));
    EXPECT_EQ(window.m_nAttempts, 1);
    EXPECT_TRUE(TakeAllPercents(channel).empty());

    // A wake-up still in flight at Close does not hold back the next window's wake-up.
    BusyWindow next;
    channel.Open(&next);
    channel.Post(Percent(5));
    EXPECT_EQ(next.m_nAttempts, 1);
    EXPECT_EQ(TakeAllPercents(channel), std::vector<int>{5});
}

TEST(ProgressChannel, FailedWakeUpIsRetriedByTheNextPost) {
    ProgressChannel channel;
    BusyWindow window;
    channel.Open(&window);
    window.m_bFailWakes = true;
    channel.Post(Percent(1));
    window.m_bFailWakes = false;
    channel.Post(Percent(2));
    channel.Post(Percent(3));
    EXPECT_EQ(window.m_nAttempts, 2);
    EXPECT_EQ(TakeAllPercents(channel), (std::vector<int>{1, 2, 3}));
}

TEST(ProgressChannel, ConcurrentPostAndTakeLoseNothing) {
    constexpr int kReports = 20000;
    RecordingWindow window;
    std::thread worker([] {
        for (int i = 0; i < kReports; ++i) {
            CWebDlg::UpdateProgress("", std::to_string(i), 0, 1);
        }
    });
    worker.join();
    const std::vector<ProgressRequest> performed = window.Performed();
    ASSERT_EQ(performed.size(), static_cast<std::size_t>(kReports));
    for (int i = 0; i < kReports; ++i) {
        ASSERT_EQ(performed[i], ProgressRequest(UpdateProgressRequest{"", std::to_string(i), 0, 1}));
    }
}
