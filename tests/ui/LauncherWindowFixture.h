// The main window run for real in this process: the update worker against a loopback
// server that serves the configuration (entry page "/entry", no update needed) and the
// test's pages, the entry page in WebKitGTK with its bridge, and the game started as a
// real process. Pages report what they see with report(name, value).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/CWebApp.h"
#include "PlayerInput.h"
#include "app/window/CWebDlg.h"
#include "testkit/LoopbackServer.h"
#include "testkit/TempDir.h"

class LauncherWindowInput : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Serves at `path` of `on` (the launcher's server by default) a page running `body`
    // as its script.
    void ServePage(const std::string& path, const std::string& body, LoopbackServer* on = nullptr);
    // Makes another server take the pages' reports; the launcher's server takes them already.
    static void AnswerReports(LoopbackServer& on);
    // True once a page of `to` (the launcher's server by default) reported "name=value"
    // (the query, as sent).
    bool Reported(const std::string& query, const LoopbackServer* to = nullptr) const;
    bool ReportSent(const std::string& message) const;
    // Reports leave on the report kit's own thread, after the call that made them.
    bool ReportArrives(const std::string& message) const;
    // Runs the window modally; `step` is polled on the UI thread until it answers true.
    // A run that takes longer than `seconds` ends the window and fails the test.
    int RunWindow(std::function<bool()> step, int seconds = 90);
    // The first thing the window's run does: trust `pem` as the publisher's key.
    void TrustWhenTheRunStarts(std::string pem);

    LoopbackServer server;
    TempDir install;
    CWebDlg dialog{theApp};
    std::vector<std::string> boxes;
    std::string m_trustedPem;
};

