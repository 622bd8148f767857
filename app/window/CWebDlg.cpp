// The main window's GTK side: creation, picture and shape, moving, the modal run,
// closing, and performing the worker's requests.
#include "app/window/CWebDlg.h"

#include <gtk/gtk.h>

#include <chrono>
#include <future>
#include <variant>

#include "app/window/CWebCDlg.h"
#include "app/LayerLayout.h"
#include "app/controls/PngResource.h"
#include "foundation/Constants.h"
#include "foundation/Logger.h"
#include "install/CGameRemoteConfig.h"
#include "install/download/DownloadStop.h"

namespace {

constexpr int kPictureId = 134;
constexpr int kIconId = 132;
// How long one turn of the main loop performs progress requests.
constexpr gint64 kProgressTurnMicroseconds = 4000;
// How long a close waits for the download to leave its transfer; libcurl asks the
// transfer's callbacks at least once a second, even while no byte arrives.
constexpr std::chrono::milliseconds kDownloadStopWait{3000};

// A visitor made of one handler per request type.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

// No byte reaches the archive file after the state is saved, so the saved offset never
// describes bytes that are not on disk, and none is written after the process's end.
void SaveResumeStateOnClose() {
    DownloadStop::GetInstance().StopAndWait(kDownloadStopWait);
    CGameRemoteConfig::GetInstance()->SaveDownloadState();
}

}  // namespace

struct CWebDlg::ImageDecodes {
    std::future<PngImage> picture;
    std::future<PixbufPtr> icon;
};

CWebDlg::CWebDlg(IMainWindowApp& app) : m_app(app) {}

CWebDlg::~CWebDlg() = default;

int CWebDlg::DoModal() {
    OnCreate();
    OnInitDialog();
    m_pLoop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(m_pLoop);
    g_main_loop_unref(m_pLoop);
    m_pLoop = nullptr;
    OnDestroy();
    gtk_widget_destroy(m_hWnd);
    m_hWnd = nullptr;
    return m_nResult;
}

void CWebDlg::OnCreate() {
    // Decoded on the UI thread, the two would hold up the window's first show.
    PrepareResources();
    m_pDecodes = std::make_unique<ImageDecodes>();
    m_pDecodes->picture = std::async(std::launch::async, [] { return LoadPngFromResource(kPictureId); });
    m_pDecodes->icon = std::async(std::launch::async, [] { return LoadIconFromResource(kIconId); });
    m_hWnd = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(m_hWnd);
    gtk_window_set_title(window, g_strGameName.c_str());
    gtk_window_set_decorated(window, FALSE);
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_widget_set_app_paintable(m_hWnd, TRUE);
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(m_hWnd))) {
        gtk_widget_set_visual(m_hWnd, visual);
    }
    gtk_widget_add_events(m_hWnd, GDK_BUTTON_PRESS_MASK);

    g_signal_connect(m_hWnd, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, CWebDlg* self) {
                         cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
                         if (self->m_imgBackground) {
                             cairo_set_source_surface(cr, self->m_imgBackground.get(), 0, 0);
                         } else {
                             cairo_set_source_rgba(cr, 0, 0, 0, 0);
                         }
                         cairo_paint(cr);
                         if (self->m_pDecodes->icon.valid() && self->m_iconSource == 0) {
                             self->m_iconSource = g_idle_add(+[](gpointer data) {
                                 static_cast<CWebDlg*>(data)->OnFirstFrame();
                                 return G_SOURCE_REMOVE;
                             }, self);
                         }
                         return FALSE;
                     }),
                     this);
    // Presses that no control took land here: they drag the window.
    g_signal_connect(m_hWnd, "button-press-event",
                     G_CALLBACK(+[](GtkWidget* widget, GdkEventButton* event, CWebDlg*) {
                         if (event->button == GDK_BUTTON_PRIMARY && event->type == GDK_BUTTON_PRESS) {
                             gtk_window_begin_move_drag(GTK_WINDOW(widget), static_cast<int>(event->button),
                                                        static_cast<int>(event->x_root),
                                                        static_cast<int>(event->y_root), event->time);
                         }
                         return TRUE;
                     }),
                     this);
    g_signal_connect(m_hWnd, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, CWebDlg* self) {
                         self->OnBnClickedCancel();
                         return TRUE;
                     }),
                     this);

    m_pWebCDlg = std::make_unique<CWebCDlg>(this, m_app.GetClientPath(), m_app.GetCommandLineWords());
    gtk_container_add(GTK_CONTAINER(m_hWnd),
                      m_pWebCDlg->Create([this](const std::vector<BridgeArgument>& arguments) {
                          m_app.InvokeExternal(arguments);
                      }));
}

void CWebDlg::OnInitDialog() {
    m_imgBackground = m_pDecodes->picture.get();
    UpdateLayered();
    m_pWebCDlg->CreateButtons();
    gtk_widget_show(m_pWebCDlg->GetSafeHwnd());
    gtk_widget_show(m_hWnd);
    m_app.SetQuitHook([this] { EndDialog(platform::IDCANCEL); });
    g_progressChannel.Open(this);
    m_app.StartRemoteConfigThread();
}

void CWebDlg::OnFirstFrame() {
    // WebKit starts only now: it holds the UI thread longer than everything else the
    // window shows, and the page needs the configuration first anyway.
    gdk_display_flush(gtk_widget_get_display(m_hWnd));
    m_pWebCDlg->CreateBrowser();
    m_bFirstFrameDrawn = true;
    if (m_bWakeHeld) {
        m_bWakeHeld = false;
        PostProgressWake();
    }
    // The page's web process starts while the worker fetches the configuration, instead
    // of at the navigation.
    m_pWebCDlg->m_browser.Prewarm();
    // Setting it makes every size the window manager may ask for: work that neither the
    // first frame, WebKit's start nor a navigation already waiting (posted above) need
    // wait for, so it comes after them.
    m_iconSource = g_idle_add(+[](gpointer data) -> gboolean {
        auto* self = static_cast<CWebDlg*>(data);
        self->m_iconSource = 0;
        if (PixbufPtr icon = self->m_pDecodes->icon.get()) {
            gtk_window_set_icon(GTK_WINDOW(self->m_hWnd), icon.get());
        }
        return G_SOURCE_REMOVE;
    }, this);
}

void CWebDlg::UpdateLayered() {
    cairo_surface_t* picture = m_imgBackground.get();
    const bool loaded = picture && cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS;
    const int width = loaded ? cairo_image_surface_get_width(picture) : layer_layout::kWidth;
    const int height = loaded ? cairo_image_surface_get_height(picture) : layer_layout::kHeight;
    gtk_widget_set_size_request(m_hWnd, width, height);
    // Without a compositor alpha does not blend, so the outline must also be the
    // window's bounding shape; it reaches the X server only if set before the first show.
    cairo_region_t* shape = CreateShapeRegion();
    gtk_widget_shape_combine_region(m_hWnd, shape);
    gtk_widget_input_shape_combine_region(m_hWnd, shape);
    cairo_region_destroy(shape);
}

void CWebDlg::ShowWindow(int command) {
    if (!m_hWnd) {
        return;
    }
    if (command == SW_HIDE) {
        gtk_widget_hide(m_hWnd);
    } else if (command == SW_MINIMIZE) {
        gtk_window_iconify(GTK_WINDOW(m_hWnd));
    } else {
        gtk_widget_show(m_hWnd);
        gtk_window_deiconify(GTK_WINDOW(m_hWnd));
    }
}

void CWebDlg::Close() {
    LogInfo("Laucher Stop", "CWebDlg::Close");
    SaveResumeStateOnClose();
    EndDialog(platform::IDOK);
}

void CWebDlg::Cancel() {
    LogInfo("Laucher Stop", "CWebDlg::Cancel");
    SaveResumeStateOnClose();
    EndDialog(platform::IDCANCEL);
}

void CWebDlg::EndDialog(int result) {
    m_nResult = result;
    if (m_pLoop) {
        g_main_loop_quit(m_pLoop);
    }
}

void CWebDlg::OnBnClickedCancel() { m_app.Quit(); }

void CWebDlg::OnDestroy() {
    g_progressChannel.Close();
    m_app.SetQuitHook(nullptr);
    if (m_iconSource != 0) {
        g_source_remove(m_iconSource);
        m_iconSource = 0;
    }
    // No wake-up can be posted after Close; one still pending must not outlive the window.
    g_idle_remove_by_data(this);
    SaveResumeStateOnClose();
    m_app.OnWndDestroy();
}

bool CWebDlg::PostProgressWake() {
    // Called under the channel's lock, from any thread; the handler runs on the UI thread.
    const guint source = g_idle_add_full(ProgressWakePriority(), +[](gpointer data) -> gboolean {
        auto* dlg = static_cast<CWebDlg*>(data);
        // Performing them (the navigation starts the page's web process) would hold up the
        // first frame; they keep their order, and the wake-up counts as outstanding.
        if (!dlg->m_bFirstFrameDrawn) {
            dlg->m_bWakeHeld = true;
            return G_SOURCE_REMOVE;
        }
        if (!dlg->OnProgressRequest()) {
            return G_SOURCE_REMOVE;
        }
        // Requests left over go on at the priority of now: idle once the page is navigated.
        if (g_source_get_priority(g_main_current_source()) == dlg->ProgressWakePriority()) {
            return G_SOURCE_CONTINUE;
        }
        dlg->PostProgressWake();
        return G_SOURCE_REMOVE;
    }, this, nullptr);
    return source != 0;
}

int CWebDlg::ProgressWakePriority() const {
    return m_bNavigated ? G_PRIORITY_DEFAULT_IDLE : G_PRIORITY_DEFAULT;
}

bool CWebDlg::OnProgressRequest() {
    ProgressRequest request;
    // For a few milliseconds at a time: a download at full speed posts faster than the
    // window draws, and input (the close button) is served between the turns. Each turn
    // performs as many as fit, so the window keeps up with the worker.
    const gint64 turnEnd = g_get_monotonic_time() + kProgressTurnMicroseconds;
    while (g_get_monotonic_time() < turnEnd) {
        if (!g_progressChannel.Take(request)) {
            return false;
        }
        if (!m_pWebCDlg) {
            continue;
        }
        std::visit(Overloaded{
                       [this](UpdateProgressRequest& update) {
                           m_pWebCDlg->UpdateProgress(std::move(update.m_strText1),
                                                      std::move(update.m_strText2), update.m_nPercent,
                                                      update.m_bDownloading);
                       },
                       [this](const ShowControlsRequest& show) {
                           m_pWebCDlg->ShowControls(show.m_nShowBar, show.m_nShowText, show.m_nShowStatus,
                                                    show.m_nShowPercent);
                       },
                       [this](const InitWebBrowerRequest&) {
                           m_pWebCDlg->InitWebBrower();
                           m_bNavigated = true;
                       },
                       [this](const SetReadyRequest&) { m_pWebCDlg->SetReady(); },
                   },
                   request);
    }
    return true;
}

std::string CWebDlg::OnExternalCall(const std::string& method, const std::string& param) {
    return m_pWebCDlg ? m_pWebCDlg->OnExternalCall(method, param) : std::string();
}

cairo_region_t* CWebDlg::CreateShapeRegion() const {
    cairo_region_t* region = cairo_region_create();
    cairo_surface_t* picture = m_imgBackground.get();
    if (picture && cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(picture);
        const int width = cairo_image_surface_get_width(picture);
        const int height = cairo_image_surface_get_height(picture);
        const int stride = cairo_image_surface_get_stride(picture);
        const unsigned char* data = cairo_image_surface_get_data(picture);
        // Every pixel whose alpha is not 0 belongs to the picture, as runs per row.
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
            for (int x = 0; x < width;) {
                if ((row[x] >> 24) == 0) {
                    ++x;
                    continue;
                }
                const int start = x;
                while (x < width && (row[x] >> 24) != 0) {
                    ++x;
                }
                const cairo_rectangle_int_t run = {start, y, x - start, 1};
                cairo_region_union_rectangle(region, &run);
            }
        }
    }
    if (m_pWebCDlg) {
        m_pWebCDlg->AddControlAreas(region);
    }
    return region;
}
