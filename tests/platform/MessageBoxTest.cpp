/*
 * Checks platform::MessageBox, which calls the handler installed with SetMessageBoxHandler when
 * there is one and otherwise writes caption and text to stderr and answers on its own, IDOK for an
 * information box and IDNO for a yes/no box.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/MessageBox.h"

using namespace platform;

TEST(MessageBox, WithoutAWindowItWritesToStderrAndDismisses) {
    testing::internal::CaptureStderr();
    // With no handler the stderr line is caption, colon, text, as the find below expects.
    EXPECT_EQ(MessageBox("游戏已启动", "Velkar", MB_ICONINFORMATION), IDOK);
    EXPECT_EQ(MessageBox("确定要卸载吗?", "Velkar", MB_YESNO | MB_ICONQUESTION), IDNO);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Velkar: 游戏已启动"), std::string::npos);
    EXPECT_NE(err.find("确定要卸载吗?"), std::string::npos);
}

TEST(MessageBox, TheInstalledHandlerShowsAndAnswers) {
    struct Shown {
        std::string text;
        std::string caption;
        unsigned type;
    };
    std::vector<Shown> shown;
    // The handler records each call and answers IDYES, so the return value shows its answer is
    // passed through.
    SetMessageBoxHandler([&](const std::string& text, const std::string& caption, unsigned type) {
        shown.push_back({text, caption, type});
        return IDYES;
    });
    EXPECT_EQ(MessageBox("确定要卸载吗?", "launcher", MB_YESNO | MB_ICONQUESTION), IDYES);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "确定要卸载吗?");
    EXPECT_EQ(shown[0].caption, "launcher");
    EXPECT_EQ(shown[0].type, MB_YESNO | MB_ICONQUESTION);

    // nullptr removes the handler before shown, which it captures by reference, goes out of scope;
    // the fallback answers IDNO again and the lambda is not called.
    SetMessageBoxHandler(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBox("x", "y", MB_YESNO), IDNO);
    // Captured only to keep the fallback's output out of the test log.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown.size(), 1u);
}
