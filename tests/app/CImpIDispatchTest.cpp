/*
 * Tests how the bridge turns script arguments into one call on the main window. It covers how many
 * arguments are needed, which two are used, what non-string arguments become, and the answer when
 * there is no window.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/CImpIDispatch.h"
#include "app/IExternalCallTarget.h"

namespace {

class RecordingWindow : public IExternalCallTarget {
public:
    // Records each call and answers with a text that names the method, so the test can tell that
    // the answer came from this call.
    std::string OnExternalCall(const std::string& method, const std::string& param) override {
        calls.emplace_back(method, param);
        return "answer of " + method;
    }
    std::vector<std::pair<std::string, std::string>> calls;
};

}  // namespace

TEST(CImpIDispatch, ArgumentRules) {
    using Args = std::vector<BridgeArgument>;
    struct Case {
        const char* name;
        Args arguments;
        std::optional<std::pair<std::string, std::string>> call;
    };
    // Fewer than two arguments give no call and no answer. With more, the last two are the method
    // and the parameter, and a non-string argument (nullopt) arrives as an empty string.
    const std::vector<Case> cases = {
        {"none", {}, std::nullopt},
        {"one", {"LoginResult"}, std::nullopt},
        {"two", {"LoginResult", "true|p"}, std::pair{"LoginResult", "true|p"}},
        {"three use the last two", {"x", "GetCommandLine", "y"}, std::pair{"GetCommandLine", "y"}},
        {"non-string method", {std::nullopt, "p"}, std::pair{"", "p"}},
        {"non-string parameter", {"LoginResult", std::nullopt}, std::pair{"LoginResult", ""}},
    };
    for (const Case& c : cases) {
        RecordingWindow window;
        CImpIDispatch bridge;
        const std::optional<std::string> answer = bridge.Invoke(c.arguments, &window);
        if (!c.call) {
            EXPECT_FALSE(answer.has_value()) << c.name;
            EXPECT_TRUE(window.calls.empty()) << c.name;
            continue;
        }
        // ASSERT, so that calls[0] is never read when no call was made.
        ASSERT_EQ(window.calls.size(), 1u) << c.name;
        EXPECT_EQ(window.calls[0], *c.call) << c.name;
        EXPECT_EQ(answer, "answer of " + c.call->first) << c.name;
    }
}

TEST(CImpIDispatch, WithoutAMainWindowACallAnswersEmpty) {
    CImpIDispatch bridge;
    // Without a window the answer is an empty string, not an absent answer.
    EXPECT_EQ(bridge.Invoke({"GetCommandLine", ""}, nullptr), std::string());
}
