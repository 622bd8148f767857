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
    Logger::GetInstance()->Info(fmt::format("method:{}", method), "CWebCDlg::OnExternalCall",
                                __FILE__, __LINE__);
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
        Logger::GetInstance()->Info("already login", function, __FILE__, __LINE__);
        return;
    }
    const std::size_t separator = param.find('|');
    if (separator == std::string::npos) {
        Logger::GetInstance()->Info("paramters is error!", function, __FILE__, __LINE__);
        return;
    }
    const std::string result = param.substr(0, separator);
    const std::size_t end = param.find('|', separator + 1);
    const std::string payload =
        param.substr(separator + 1, end == std::string::npos ? std::string::npos : end - separator - 1);
    if (strcasecmp(result.c_str(), "true") != 0) {
        AfxMessageBox("登录验证未通过", platform::MB_OK);
        return;
    }
    Logger::GetInstance()->Info("is logic suc!", function, __FILE__, __LINE__);
    m_bLoginOk = true;
    m_strLoginParam = payload;
    if (m_bReady) {
        m_launchGame();
    }
}

void WebPageSession::SetReady() {
    const bool wasReady = m_bReady;
    m_bReady = true;
    Logger::GetInstance()->Info("is ready", "CWebCDlg::SetReady", __FILE__, __LINE__);
    if (m_bLoginOk && !wasReady) {
        m_launchGame();
    }
}
