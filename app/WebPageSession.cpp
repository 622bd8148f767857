/*
 * Sorts the bridge's calls by method name and runs the login and ready steps, which share the two
 * flags and the launch callback given at construction.
 */
#include "app/WebPageSession.h"

#include <fmt/format.h>
#include <strings.h>

#include "app/AfxMessageBox.h"
#include "foundation/Logger.h"
#include "platform/MessageBox.h"
#include "platform/ProgramPath.h"

WebPageSession::WebPageSession(std::function<void()> launchGame)
    : m_launchGame(std::move(launchGame)) {}

std::string WebPageSession::OnExternalCall(const std::string& method, const std::string& param) {
    LogInfo(fmt::format("method:{}", method), "CWebCDlg::OnExternalCall");
    if (method == "LoginResult") {
        OnLoginResult(param);
        return "";
    }
    if (method == "GetCommandLine") {
        return platform::GetProgramPath();
    }
    return "";
}

void WebPageSession::OnLoginResult(const std::string& param) {
    const char* function = "CWebCDlg::OnLoginResult";
    if (m_bLoginOk) {
        LogInfo("already login", function);
        return;
    }
    // A parameter without '|' is only logged, and the login stays unset, so a later well-formed
    // call can still succeed.
    const std::size_t separator = param.find('|');
    if (separator == std::string::npos) {
        LogInfo("paramters is error!", function);
        return;
    }
    const std::string result = param.substr(0, separator);
    // The payload ends at the second '|', if there is one: "true|abc|x" gives "abc", "true|abc"
    // gives "abc" and "true|" gives "".
    const std::size_t end = param.find('|', separator + 1);
    const std::string payload =
        param.substr(separator + 1, end == std::string::npos ? std::string::npos : end - separator - 1);
    // A refused result only shows the box; m_bLoginOk stays false, so the page may report again.
    if (strcasecmp(result.c_str(), "true") != 0) {
        AfxMessageBox("登录验证未通过", platform::MB_OK);
        return;
    }
    LogInfo("is logic suc!", function);
    m_bLoginOk = true;
    m_strLoginParam = payload;
    if (m_bReady) {
        m_launchGame();
    }
}

void WebPageSession::SetReady() {
    const bool wasReady = m_bReady;
    m_bReady = true;
    LogInfo("is ready", "CWebCDlg::SetReady");
    // wasReady keeps a repeated SetReady from launching a second time when the login has already
    // led to a launch.
    if (m_bLoginOk && !wasReady) {
        m_launchGame();
    }
}
