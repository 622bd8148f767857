// The web page layer's dealings with the page and the worker that need no window: the
// bridge's calls by method name, the login result and the ready mark. The game is
// started once, by whichever of the ready mark and a successful login comes second;
// neither flag is ever cleared. UI thread only.
#pragma once

#include <functional>
#include <string>

class WebPageSession {
public:
    explicit WebPageSession(std::function<void()> launchGame);

    // "LoginResult" starts the login handling and answers ""; "GetCommandLine" answers the
    // launcher's full program path; any other name answers "". The parameter text is
    // never logged: it carries the login payload.
    std::string OnExternalCall(const std::string& method, const std::string& param);
    // "<result>|<payload>[|...]": result "true" in any case is a successful login.
    void OnLoginResult(const std::string& param);
    void SetReady();

    bool m_bReady = false;
    bool m_bLoginOk = false;
    std::string m_strLoginParam;

private:
    std::function<void()> m_launchGame;
};
