// The main window: an undecorated window shaped by the launcher's picture (PNG 134),
// see-through and click-through where the picture's alpha is 0, dragged by a press on
// any visible pixel, with the web page layer (CWebCDlg) above the picture. It runs
// modally (DoModal) until the close button (Close), the game start (Cancel) or the
// application's Quit ends it; every way of closing saves the download's resume state.
//
// Its four progress-sink operations are ProgressSink's, inherited: they only record, and
// the window performs them on the UI thread, oldest first.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "app/IExternalCallTarget.h"
#include "app/IMainWindowApp.h"
#include "app/IWebPageOwner.h"
#include "app/controls/PngImage.h"
#include "install/progress/ProgressChannel.h"
#include "install/progress/ProgressSink.h"
#include "platform/DialogResults.h"

class CWebCDlg;
typedef struct _GtkWidget GtkWidget;
typedef struct _GMainLoop GMainLoop;
typedef struct _cairo_region cairo_region_t;

class CWebDlg : public ProgressSink,
                public IProgressWindow,
                public IExternalCallTarget,
                public IWebPageOwner {
public:
    // `app` runs the window and outlives it.
    explicit CWebDlg(IMainWindowApp& app);
    ~CWebDlg();
    CWebDlg(const CWebDlg&) = delete;
    CWebDlg& operator=(const CWebDlg&) = delete;

    // Creates and shows the window, opens the progress channel, starts the update worker
    // and runs a nested main loop until the window is ended; then closes the channel,
    // saves the resume state and destroys the window. Answers IDOK after Close, IDCANCEL
    // after Cancel or the application's Quit. Runs once per object.
    int DoModal();

    // Close button: "Laucher Stop", resume state saved, the run ends with IDOK.
    void Close() override;
    // After the game started: the same, ending with IDCANCEL.
    void Cancel() override;
    // Ends the modal run with `result` (the application's Quit's way, with IDCANCEL).
    void EndDialog(int result);

    // Hides, shows or minimizes the window with its web page layer (SW_* commands).
    void ShowWindow(int command) override;

    std::string OnExternalCall(const std::string& method, const std::string& param) override;
    bool PostProgressWake() override;

    GtkWidget* GetSafeHwnd() const { return m_hWnd; }

    std::unique_ptr<CWebCDlg> m_pWebCDlg;

private:
    void OnCreate();
    void OnInitDialog();
    void UpdateLayered();
    // Performs the oldest queued requests; true when more wait for the next turn.
    bool OnProgressRequest();
    int ProgressWakePriority() const;
    void OnBnClickedCancel();
    void OnDestroy();
    void OnFirstFrame();
    cairo_region_t* CreateShapeRegion() const;

    IMainWindowApp& m_app;
    GtkWidget* m_hWnd = nullptr;
    PngImage m_imgBackground;
    GMainLoop* m_pLoop = nullptr;
    int m_nResult = platform::IDCANCEL;
    // The picture and the icon, decoded on threads of their own while the UI thread
    // builds the window.
    struct ImageDecodes;
    std::unique_ptr<ImageDecodes> m_pDecodes;
    // Until the page is asked for, wake-ups run before drawing; afterwards behind it, so
    // a stream of download reports never holds up the window's frames.
    std::atomic<bool> m_bNavigated = false;
    // The idle call that follows the first frame, then the one that sets the icon after
    // it; 0 when none waits.
    unsigned m_iconSource = 0;
    // UI thread only: the first frame is drawn, and a wake-up came before it was.
    bool m_bFirstFrameDrawn = false;
    bool m_bWakeHeld = false;
};
