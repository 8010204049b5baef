// CTestApp: start-up order of the desktop program.
#include "app/TestApp.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>

#include <cstdio>

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "data/DataDirectory.h"
#include "data/DataUpdate.h"

namespace kelvo::app {

CTestApp::CTestApp(int& argc, char** argv) : QApplication(argc, argv) {
    SetSettingsNames();
    // Qt's own dialogs (print, page set-up, files) in the user's language.
    if (m_qtTranslations.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&m_qtTranslations);
}

CTestApp::~CTestApp() = default;

void CTestApp::SetSettingsNames() {
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QCoreApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    QCoreApplication::setApplicationName(QStringLiteral("Kelvo"));
}

bool CTestApp::InitInstance() {
    const std::filesystem::path dataDirectory = EnsureDataDirectory();
    if (dataDirectory.empty()) {
        std::fputs("kelvo: cannot create the data directory\n", stderr);
        return false;
    }
    Endpoints endpoints = Endpoints::FromEnvironment();
    // Before any window exists, with its own short bounds: an unreachable service never keeps
    // the window from opening for long. Its result does not matter here.
    CheckDataFileUpdate(dataDirectory, endpoints);

    SearchSettings settings;
    settings.dataDirectory = dataDirectory;
    m_frame = std::make_unique<CMainFrame>(std::move(endpoints), std::move(settings));
    m_frame->NewResultWindow();  // the first, empty result window: the address bar's hint
    m_frame->show();

    const QStringList args = arguments();
    const QString query = args.size() > 1 ? args.mid(1).join(QLatin1Char(' ')) : QString();
    if (!query.isEmpty()) {
        m_frame->AddressBar()->SetText(query);
        m_frame->Navigate();
    }
    return true;
}

}  // namespace kelvo::app
