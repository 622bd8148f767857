/*
 * Builds and drives the web page layer: a fixed container holding the progress bar, three labels,
 * five image buttons and the embedded browser, placed from layout constants. Progress and
 * visibility changes go into m_texts, and ShowTexts copies that state onto the widgets. Create
 * must run first, since CreateBrowser and CreateButtons place into m_hWnd and CreateBrowser takes
 * the bridge handler Create stored. m_session calls LaunchGame, which steps GameStart from an idle
 * source and then hides the owner and cancels it.
 */
#include "app/window/CWebCDlg.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include "app/GameStart.h"
#include "app/LayerLayout.h"
#include "app/PageAddresses.h"
#include "foundation/BuildSettings.h"
#include "foundation/Logger.h"
#include "install/CGameRemoteConfig.h"
#include "install/progress/ProgressChannel.h"
#include "platform/ProcessWindow.h"
#include "platform/ProgramPath.h"

namespace {

constexpr int kLayerWidth = layer_layout::kWidth;
constexpr int kLayerHeight = layer_layout::kHeight;

// The layout was drawn in dialog units on a 629x337 grid over the 1280x725 picture.
struct DialogRect {
    int x, y, width, height;
    cairo_rectangle_int_t Pixels() const {
        // Adding half the divisor rounds to nearest: if the layer is 1280 wide, 567 units give
        // (567*1280+314)/629 = 1154 pixels.
        const auto across = [](int units) { return (units * kLayerWidth + 629 / 2) / 629; };
        const auto down = [](int units) { return (units * kLayerHeight + 337 / 2) / 337; };
        return {across(x), down(y), across(width), down(height)};
    }
};

constexpr DialogRect kProgressRect = {0, 270, 567, 6};
constexpr DialogRect kStatusRect = {261, 261, 48, 8};
constexpr DialogRect kPercentRect = {314, 261, 32, 8};
constexpr DialogRect kTextRect = {4, 261, 76, 8};
constexpr cairo_rectangle_int_t kBrowserRect = {layer_layout::kBrowser.x, layer_layout::kBrowser.y,
                                                 layer_layout::kBrowser.width,
                                                 layer_layout::kBrowser.height};

// place is already in pixels. normal and pressed are image ids handed to CPngButton::Create, and
// action is the member run on click.
struct ButtonRow {
    int id;
    layer_layout::Rect place;
    int normal;
    int pressed;
    void (CWebCDlg::*action)();
};
// Row order must match the fields array in CreateButtons; the static_assert there checks only the
// count.
constexpr ButtonRow kButtons[] = {
    {103, layer_layout::kGamePageButton, 144, 146, &CWebCDlg::OnBtnGamePage},
    {104, layer_layout::kFaqButton, 147, 148, &CWebCDlg::OnBtnFaq},
    {105, layer_layout::kHomePageButton, 141, 143, &CWebCDlg::OnBtnHomePage},
    {102, layer_layout::kMinimizeButton, 149, 150, &CWebCDlg::OnBtnMinimize},
    {101, layer_layout::kCloseButton, 133, 151, &CWebCDlg::OnBtnClose},
};

void OpenInDefaultBrowser(const std::string& address) {
    g_app_info_launch_default_for_uri(address.c_str(), nullptr, nullptr);
}

}  // namespace

CWebCDlg::CWebCDlg(IWebPageOwner* owner, std::string clientPath, std::vector<std::string> launcherWords)
    : m_session([this] { LaunchGame(); }),
      m_strPublisherKeyPem(BuildPublisherKeyPem()),
      m_pOwner(owner),
      m_strClientPath(std::move(clientPath)),
      m_launcherWords(std::move(launcherWords)) {}

CWebCDlg::~CWebCDlg() {
    // A pending idle source would otherwise call ContinueGameStart on a destroyed object.
    if (m_nGameStartSource) {
        g_source_remove(m_nGameStartSource);
    }
}

GtkWidget* CWebCDlg::Create(CWebBrowser2::BridgeHandler onBridgeCall) {
    m_hWnd = gtk_fixed_new();
    gtk_widget_set_size_request(m_hWnd, kLayerWidth, kLayerHeight);
    m_onBridgeCall = std::move(onBridgeCall);
    const cairo_rectangle_int_t bar = kProgressRect.Pixels();
    m_progress.Create(bar.x, bar.y, bar.width, bar.height, m_hWnd, 1000);
    // The range 0..100 makes positions percents. With equal start and end colours, GradientBands
    // paints 255 bands of one colour.
    m_progress.SetRange(0, 100);
    m_progress.ShowPercent(false);
    m_progress.SetStartColor(RGB(0, 132, 255));
    m_progress.SetEndColor(RGB(0, 132, 255));
    m_progress.SetBkColor(RGB(105, 105, 105));
    m_progress.SetPos(0);
    const auto place = [this](CStaticEx& label, const DialogRect& rect, int id) {
        const cairo_rectangle_int_t box = rect.Pixels();
        label.Create("", box.x, box.y, box.width, box.height, m_hWnd, id);
    };
    place(m_staticStatus, kStatusRect, 1002);
    place(m_staticPercent, kPercentRect, 1001);
    place(m_staticText, kTextRect, 1003);
    // Applies the initial m_texts state, which starts the labels empty.
    ShowTexts();
    return m_hWnd;
}

void CWebCDlg::CreateBrowser() {
    // A second call does nothing, which also matters because m_onBridgeCall was moved out on the
    // first.
    if (m_browser.GetWidget()) {
        return;
    }
    GtkWidget* browser = m_browser.Create(
        platform::GetProgramPath(), [this](const std::string& address) { OnNewWindow3(address); },
        std::move(m_onBridgeCall));
    gtk_widget_set_size_request(browser, kBrowserRect.width, kBrowserRect.height);
    gtk_fixed_put(GTK_FIXED(m_hWnd), browser, kBrowserRect.x, kBrowserRect.y);
    gtk_widget_show(browser);
    // Keys go to the page from the start, as they would to the only control that takes them.
    gtk_widget_grab_focus(browser);
}

void CWebCDlg::CreateButtons() {
    // Each entry receives the button built from the kButtons row at the same index.
    std::unique_ptr<CPngButton>* const fields[] = {&m_pBtnGamePage, &m_pBtnFaq, &m_pBtnHomePage,
                                                   &m_pBtnMinimize, &m_pBtnClose};
    static_assert(std::size(fields) == std::size(kButtons));
    for (std::size_t i = 0; i < std::size(kButtons); ++i) {
        const ButtonRow& row = kButtons[i];
        auto& button = *fields[i];
        button = std::make_unique<CPngButton>();
        button->SetClickHandler([this, action = row.action] { (this->*action)(); });
        const layer_layout::Rect& place = row.place;
        GtkWidget* widget = button->Create(place.x, place.y, place.width, place.height, m_hWnd, row.id,
                                           row.normal, row.pressed, row.pressed, row.normal);
        // A press on a button is the button's alone; passed on, it would drag the window.
        if (widget) {
            g_signal_connect_after(widget, "button-press-event",
                                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) { return TRUE; }),
                                   nullptr);
        }
    }
}

// Adds the browser, the three labels and the buttons; the progress bar's rectangle is not added.
void CWebCDlg::AddControlAreas(cairo_region_t* region) const {
    cairo_region_union_rectangle(region, &kBrowserRect);
    for (const DialogRect& text : {kStatusRect, kPercentRect, kTextRect}) {
        const cairo_rectangle_int_t box = text.Pixels();
        cairo_region_union_rectangle(region, &box);
    }
    for (const ButtonRow& row : kButtons) {
        const cairo_rectangle_int_t box = {row.place.x, row.place.y, row.place.width, row.place.height};
        cairo_region_union_rectangle(region, &box);
    }
}

void CWebCDlg::UpdateProgress(std::string text1, std::string text2, int percent, int downloading) {
    m_texts.UpdateProgress(text1, text2, percent, downloading);
    // The bar follows the position m_texts derived, not the raw percent argument.
    m_progress.SetPos(m_texts.m_nPos);
    ShowTexts();
}

void CWebCDlg::ShowControls(int showBar, int showText, int showStatus, int showPercent) {
    m_texts.ShowControls(showBar, showText, showStatus, showPercent);
    ShowTexts();
}

void CWebCDlg::ShowTexts() {
    const auto show = [](GtkWidget* widget, const StatusControl& state) {
        if (widget) {
            gtk_widget_set_visible(widget, state.m_bVisible);
        }
    };
    show(m_progress.GetWidget(), m_texts.m_progress);
    for (auto [label, state] : {std::pair{&m_staticText, &m_texts.m_staticText},
                                std::pair{&m_staticStatus, &m_texts.m_staticStatus},
                                std::pair{&m_staticPercent, &m_texts.m_staticPercent}}) {
        // Sets a label's text only when it changed, so repeated progress updates leave unchanged
        // labels alone.
        if (label->GetWindowText() != state->m_strText) {
            label->SetWindowText(state->m_strText);
        }
        show(label->GetWidget(), *state);
    }
}

void CWebCDlg::InitWebBrower() {
    const std::string entryUrl = CGameRemoteConfig::GetInstance()->GetEntryUrl();
    LogInfo(entryUrl, "CWebCDlg::InitWebBrower");
    // The first launcher word, when one was given, stands in for the program path in the entry
    // address.
    const std::string programWord =
        m_launcherWords.empty() ? platform::GetProgramPath() : m_launcherWords.front();
    // The origin goes to the web processes before the load starts, so the entry page's main frame
    // gets window.external when its window object is cleared.
    m_browser.SetBridgeOrigin(entryUrl);
    m_browser.Navigate(BuildEntryAddress(entryUrl, programWord));
}

void CWebCDlg::SetReady() { m_session.SetReady(); }

std::string CWebCDlg::OnExternalCall(const std::string& method, const std::string& param) {
    return m_session.OnExternalCall(method, param);
}

void CWebCDlg::OnLoginResult(const std::string& param) { m_session.OnLoginResult(param); }

void CWebCDlg::LaunchGame() {
    // The login parameter is read at launch time from the session.
    m_pGameStart = std::make_unique<GameStart>(m_strClientPath, m_launcherWords, m_session.m_strLoginParam,
                                               m_strPublisherKeyPem);
    // Below the redraws' priority, so the window is drawn between the steps too.
    m_nGameStartSource = g_idle_add(
        +[](gpointer self) -> gboolean {
            return static_cast<CWebCDlg*>(self)->ContinueGameStart() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        },
        this);
}

bool CWebCDlg::ContinueGameStart() {
    // Step returning false means more work is left, so the idle source keeps running.
    if (!m_pGameStart->Step()) {
        return true;
    }
    // Cleared before returning false, because G_SOURCE_REMOVE drops the source and the destructor
    // must not remove it again.
    m_nGameStartSource = 0;
    m_pi = m_pGameStart->ProcessId();
    // A negative id means the game did not start; the launcher window stays shown.
    if (m_pi < 0) {
        return false;
    }
    m_pOwner->ShowWindow(SW_HIDE);
    if (CGameRemoteConfig::GetInstance()->IsNoLocalVersion()) {
        // The game gets one second to open its first window.
        gdk_display_flush(gdk_display_get_default());
        // The flush sends the hide to the display before this sleep blocks the main loop for one
        // second.
        g_usleep(G_USEC_PER_SEC);
        // Zero means no window of the process was found, and the game is left as it opened.
        if (const unsigned long window = platform::FindProcessWindow(m_pi)) {
            platform::MaximizeWindow(window);
        }
    }
    m_pOwner->Cancel();
    return false;
}

void CWebCDlg::OnNewWindow3(const std::string& address) {
    // Anything that is not a web address is dropped; the page gets no new view either way.
    if (IsWebAddress(address)) {
        OpenInDefaultBrowser(address);
    }
}

void CWebCDlg::OnBtnGamePage() { OpenInDefaultBrowser(GamePageAddress()); }

void CWebCDlg::OnBtnFaq() { OpenInDefaultBrowser(FaqPageAddress()); }

void CWebCDlg::OnBtnHomePage() { OpenInDefaultBrowser(HomePageAddress()); }

void CWebCDlg::OnBtnMinimize() { m_pOwner->ShowWindow(SW_MINIMIZE); }

void CWebCDlg::OnBtnClose() { m_pOwner->Close(); }
