#include <gtest/gtest.h>

#include <vector>

#include "app/ProgressTexts.h"
#include "install/progress/ProgressChannel.h"
#include "support/ReportCalls.h"

namespace {

struct Update {
    std::string text1;
    std::string text2;
    int percent;
    int downloading;
};

struct Visible {
    bool text, status, percent;
};

// The worker's report shapes as the channel delivers them (the bar's command always SW_HIDE).
void Show(ProgressTexts& texts, const ShowControlsRequest& shape) {
    texts.ShowControls(shape.m_nShowBar, shape.m_nShowText, shape.m_nShowStatus, shape.m_nShowPercent);
}
void ShowProgress(ProgressTexts& texts) { Show(texts, kShowProgressTexts); }
void ShowFirstOnly(ProgressTexts& texts) { Show(texts, kShowFirstText); }

}  // namespace

TEST(ProgressTexts, StartsWithTheLayoutTextsAllHidden) {
    ProgressTexts texts;
    EXPECT_EQ(texts.m_staticPercent.m_strText, "0%");
    for (const StatusControl* control :
         {&texts.m_progress, &texts.m_staticStatus, &texts.m_staticPercent, &texts.m_staticText}) {
        EXPECT_FALSE(control->m_bVisible);
    }
}

TEST(ProgressTexts, SecondTextChangesOnlyWhenThePercentDoes) {
    ProgressTexts texts;
    const std::vector<std::pair<Update, std::string>> steps = {
        {{"", "37%", 37, 1}, "37%"},
        {{"", "37% again", 37, 1}, "37%"},
        {{"", "38%", 38, 1}, "38%"},
        {{"", "38%!", 38, 1}, "38%"},
        {{"", "0%", 0, 1}, "0%"},
    };
    for (const auto& [update, expected] : steps) {
        texts.UpdateProgress(update.text1, update.text2, update.percent, update.downloading);
        EXPECT_EQ(texts.m_staticPercent.m_strText, expected) << update.text2;
        EXPECT_EQ(texts.m_nPos, update.percent);
    }
}

TEST(ProgressTexts, StatusTextIsSetOncePerKindAndHiddenUntilShown) {
    ProgressTexts texts;
    texts.UpdateProgress("", "1%", 1, 1);
    EXPECT_EQ(texts.m_staticStatus.m_strText, "正在下载...");
    EXPECT_FALSE(texts.m_staticStatus.m_bVisible);
    ShowProgress(texts);
    texts.UpdateProgress("", "2%", 2, 1);
    EXPECT_TRUE(texts.m_staticStatus.m_bVisible) << "a later download report leaves it shown";

    texts.UpdateProgress("", "1/1000", 0, 0);
    EXPECT_EQ(texts.m_staticStatus.m_strText, "正在解压...");
    EXPECT_FALSE(texts.m_staticStatus.m_bVisible);
    ShowProgress(texts);
    texts.m_staticStatus.m_strText = "changed";
    texts.UpdateProgress("", "10/1000", 1, 0);
    texts.UpdateProgress("", "x", 2, 1);
    EXPECT_EQ(texts.m_staticStatus.m_strText, "changed") << "each status text is set once";
}

TEST(ProgressTexts, ExtractionWithoutDownloadKeepsZeroPercentUntilThePercentMoves) {
    ProgressTexts texts;
    std::vector<std::string> seen;
    for (int entry = 1; entry <= 1000; ++entry) {
        texts.UpdateProgress("", std::to_string(entry) + "/1000", entry * 100 / 1000, 0);
        ShowProgress(texts);
        if (seen.empty() || seen.back() != texts.m_staticPercent.m_strText) {
            seen.push_back(texts.m_staticPercent.m_strText);
        }
    }
    ASSERT_EQ(seen.size(), 101u);
    EXPECT_EQ(seen[0], "0%");
    EXPECT_EQ(seen[1], "10/1000");
    EXPECT_EQ(seen[2], "20/1000");
    EXPECT_EQ(seen.back(), "1000/1000");
}

TEST(ProgressTexts, ExtractionAfterDownloadShowsTheFirstEntry) {
    ProgressTexts texts;
    texts.UpdateProgress("", "100%", 100, 1);
    texts.UpdateProgress("", "1/1000", 0, 0);
    EXPECT_EQ(texts.m_staticPercent.m_strText, "1/1000");
}

TEST(ProgressTexts, ReportShapesLeaveTheExpectedTextsVisible) {
    struct Case {
        const char* name;
        std::vector<Update> updates;
        bool progressShape;
        Visible expected;
        std::string firstText;
    };
    const std::vector<Case> cases = {
        {"download", {{"", "5%", 5, 1}}, true, {false, true, true}, ""},
        {"extraction", {{"", "3/9", 33, 0}}, true, {false, true, true}, ""},
        {"failure after progress",
         {{"", "5%", 5, 1}, {"更新失败,请检查网络", "", 0, 0}},
         false,
         {true, false, false},
         "更新失败,请检查网络"},
        {"completion", {{"更新已完成", "", 0, 0}}, false, {true, false, false}, "更新已完成"},
    };
    for (const Case& c : cases) {
        ProgressTexts texts;
        for (const Update& update : c.updates) {
            texts.UpdateProgress(update.text1, update.text2, update.percent, update.downloading);
            c.progressShape ? ShowProgress(texts) : ShowFirstOnly(texts);
        }
        EXPECT_EQ(texts.m_staticText.m_bVisible, c.expected.text) << c.name;
        EXPECT_EQ(texts.m_staticStatus.m_bVisible, c.expected.status) << c.name;
        EXPECT_EQ(texts.m_staticPercent.m_bVisible, c.expected.percent) << c.name;
        EXPECT_EQ(texts.m_staticText.m_strText, c.firstText) << c.name;
    }
}
