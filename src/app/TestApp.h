// SPDX-License-Identifier: GPL-3.0-or-later
// CTestApp: the desktop program's application object. It names the program for its settings
// (organisation "Local AppWizard-Generated Applications", application "Kelvo", INI files under
// the XDG config directory), loads Qt's own Chinese translations whatever the locale, runs the data
// file's update check before any window exists, and then builds and shows the main frame.
#pragma once

#include <QApplication>
#include <QTranslator>

#include <memory>

#include "app/CommandLine.h"
#include "app/StartupActivation.h"

namespace kelvo::app {

class CMainFrame;
class CSingleInstance;
class CWindowSlot;

class CTestApp : public QApplication {
    Q_OBJECT

public:
    CTestApp(int& argc, char** argv);
    ~CTestApp() override;

    // Start-up: the update check, the frame with its first, empty result window, and the search
    // named on the command line (a keyword or an item link), if any. False when it cannot start.
    // With another Kelvo of the same settings running, it hands the text to that one instead and
    // returns false with HandedOff() true, passing `activation` (the launcher's, read before the
    // application object) on; `--new-instance` skips that check. The frame cascades from the
    // other Kelvo windows on the display.
    bool InitInstance(const CommandLine& line, const StartupActivation& activation = {});
    bool HandedOff() const { return m_handedOff; }
    CMainFrame* MainFrame() const { return m_frame.get(); }

    // Sets the names the settings are stored under; also for tests.
    static void SetSettingsNames();

private:
    QTranslator m_qtTranslations;
    std::unique_ptr<CSingleInstance> m_instance;
    std::unique_ptr<CWindowSlot> m_windowSlot;
    std::unique_ptr<CMainFrame> m_frame;
    bool m_handedOff = false;
};

}  // namespace kelvo::app
