// The web page layer: what the player works with, laid over the main window's picture
// at its place and size (1280x725): the embedded browser at (800, 65), three status
// texts, the hidden progress bar and five image buttons (game page, FAQ, home page,
// minimize, close). It performs the worker's progress requests, holds the login and
// launch state, and sends a page's new windows to the default browser. UI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/window/CWebBrowser2.h"
#include "app/IWebPageOwner.h"
#include "app/ProgressTexts.h"
#include "app/WebPageSession.h"
#include "app/controls/CGradientProgressCtrl.h"
#include "app/controls/CPngButton.h"
#include "app/controls/CStaticEx.h"

class GameStart;

class CWebCDlg {
public:
    // `clientPath` holds the game; `launcherWords` is the launcher's own command line,
    // program word first.
    CWebCDlg(IWebPageOwner* owner, std::string clientPath, std::vector<std::string> launcherWords);
    ~CWebCDlg();
    CWebCDlg(const CWebCDlg&) = delete;
    CWebCDlg& operator=(const CWebCDlg&) = delete;

    // Builds the layer (texts, hidden bar) and answers its container, which the main
    // window places over the picture. The page's calls of window.external will go to
    // `onBridgeCall`.
    GtkWidget* Create(CWebBrowser2::BridgeHandler onBridgeCall);
    GtkWidget* GetSafeHwnd() const { return m_hWnd; }
    // Puts the browser in its place, with the keyboard focus; once, after Create. Starting
    // WebKit takes longer than everything else the window shows, so the main window asks
    // for it once its own first frame is drawn.
    void CreateBrowser();
    // The five image buttons; called once, after Create.
    void CreateButtons();
    // Adds the areas the controls cover, visible whatever the picture holds there.
    void AddControlAreas(cairo_region_t* region) const;

    void UpdateProgress(std::string text1, std::string text2, int percent, int downloading);
    void ShowControls(int showBar, int showText, int showStatus, int showPercent);
    // Opens the configured entry page with "fileName=" and the program file name.
    void InitWebBrower();
    void SetReady();

    std::string OnExternalCall(const std::string& method, const std::string& param);
    void OnLoginResult(const std::string& param);
    // Starts the game, its signature checked a piece at a time between the window's
    // events; on success hides the launcher (on a first install maximizes the game's
    // window after one second) and ends the main window's run with Cancel.
    void LaunchGame();
    // A page's request for a new window: http and https addresses open in the default
    // browser, anything else is dropped.
    void OnNewWindow3(const std::string& address);

    void OnBtnGamePage();
    void OnBtnFaq();
    void OnBtnHomePage();
    void OnBtnMinimize();
    void OnBtnClose();

    WebPageSession m_session;
    ProgressTexts m_texts;
    CWebBrowser2 m_browser;
    int m_pi = -1;  // the started game's process id
    // The key the game's executable must be signed with.
    std::string m_strPublisherKeyPem;

private:
    void ShowTexts();
    // One step of the game start from the main loop; true while more remain.
    bool ContinueGameStart();

    IWebPageOwner* m_pOwner;
    std::string m_strClientPath;
    std::vector<std::string> m_launcherWords;
    // Kept from Create until the browser is made.
    CWebBrowser2::BridgeHandler m_onBridgeCall;
    std::unique_ptr<GameStart> m_pGameStart;
    unsigned int m_nGameStartSource = 0;
    GtkWidget* m_hWnd = nullptr;
    std::unique_ptr<CPngButton> m_pBtnClose;
    std::unique_ptr<CPngButton> m_pBtnGamePage;
    std::unique_ptr<CPngButton> m_pBtnHomePage;
    std::unique_ptr<CPngButton> m_pBtnFaq;
    std::unique_ptr<CPngButton> m_pBtnMinimize;
    CGradientProgressCtrl m_progress;
    CStaticEx m_staticStatus;
    CStaticEx m_staticPercent;
    CStaticEx m_staticText;
};
