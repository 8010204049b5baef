// SPDX-License-Identifier: GPL-3.0-or-later
// CTestApp: start-up order of the desktop program.
#include "app/TestApp.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>

#include <cstdio>

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/SingleInstance.h"
#include "art/KelvoArt.h"
#include "data/DataDirectory.h"
#include "data/DataUpdate.h"
#include "data/PriceHistory.h"

namespace kelvo::app {

CTestApp::CTestApp(int& argc, char** argv) : QApplication(argc, argv) {
    SetSettingsNames();
    // Qt's own dialogs and buttons (print, page set-up, files) speak Chinese like the rest of
    // Kelvo, whatever the user's locale.
    if (m_qtTranslations.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                              QStringLiteral("_"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&m_qtTranslations);
    // Every window carries the program's icon (_NET_WM_ICON on X11); on Wayland the launcher's
    // name is the window's application id, which the desktop matches with the launcher.
    setWindowIcon(art::AppIcon());
    setDesktopFileName(QStringLiteral("org.kelvo.Kelvo"));
}

CTestApp::~CTestApp() = default;

void CTestApp::SetSettingsNames() {
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QCoreApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    QCoreApplication::setApplicationName(QStringLiteral("Kelvo"));
}

bool CTestApp::InitInstance(const CommandLine& line, const StartupActivation& activation) {
    const QString& query = line.query;
    Endpoints endpoints = Endpoints::FromEnvironment();
    if (!line.newInstance) {
        // A Kelvo of the same user and settings takes the text; otherwise this one listens. When
        // two start at once, the one that loses the name hands its text to the winner.
        m_instance = std::make_unique<CSingleInstance>(CurrentSingleInstanceKey(endpoints));
        for (int attempt = 0; attempt < 2 && !m_instance->Listen(); ++attempt) {
            if (m_instance->HandOff(query, activation)) {
                m_handedOff = true;
                return false;
            }
        }
    }

    const std::filesystem::path dataDirectory = EnsureDataDirectory();
    if (dataDirectory.empty()) {
        std::fputs("kelvo: cannot create the data directory\n", stderr);
        return false;
    }
    // Before any window exists, with its own short bounds: an unreachable service never keeps
    // the window from opening for long. Its result does not matter here.
    CheckDataFileUpdate(dataDirectory, endpoints);

    SearchSettings settings;
    settings.dataDirectory = dataDirectory;
    settings.history = PriceHistory::ForDataDirectory(dataDirectory);
    m_frame = std::make_unique<CMainFrame>(std::move(endpoints), std::move(settings));
    m_windowSlot = std::make_unique<CWindowSlot>(CurrentDisplayName());
    m_frame->PlaceOnScreen(m_windowSlot->Number());
    m_frame->NewResultWindow();  // the first, empty result window: the address bar's hint
    m_frame->show();

    if (!query.isEmpty()) {
        m_frame->AddressBar()->SetText(query);
        m_frame->Navigate();
    }
    if (m_instance) {
        // A later start's text, also one that came while this one was starting: search it and
        // bring the window forward.
        m_instance->SetHandler([frame = m_frame.get()](const HandOffMessage& message) {
            if (!message.text.isEmpty()) {
                frame->AddressBar()->SetText(message.text);
                frame->Navigate();
            }
            ActivateForStart(frame, message.activation);
        });
    }
    return true;
}

}  // namespace kelvo::app
