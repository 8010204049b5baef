// kelvo: the desktop program. `kelvo [--new-instance] [KEYWORD | ITEM-LINK]` opens the window with
// that search, or hands it to the Kelvo already running with the same settings.
#include <QMetaObject>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/MainFrame.h"
#include "app/ShellPlatform.h"
#include "app/TestApp.h"
#include "net/NetInit.h"

namespace {

// KELVO_EXIT_AFTER_FIRST_PAINT=1, a developer switch for timing the start: once the main frame's
// first complete paint is done, print "painted" and quit. The first paint event of any of the
// frame's widgets comes from the one dispatch that paints the whole frame; the queued call runs
// after that dispatch, when everything has been painted.
class ExitAfterFirstPaint : public QObject {
public:
    explicit ExitAfterFirstPaint(kelvo::app::CTestApp& app) : m_app(app) {
        app.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && m_app.MainFrame() &&
            static_cast<QWidget*>(watched)->window() == m_app.MainFrame()) {
            m_app.removeEventFilter(this);
            QMetaObject::invokeMethod(
                &m_app,
                [] {
                    std::puts("painted");
                    std::fflush(stdout);
                    QCoreApplication::quit();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    kelvo::app::CTestApp& m_app;
};

}  // namespace

int main(int argc, char** argv) {
    kelvo::InitNetwork();  // before any thread exists
    kelvo::app::ChooseQtPlatform();  // before the application object
    kelvo::app::CTestApp app(argc, argv);
    const char* exitAfterPaint = std::getenv("KELVO_EXIT_AFTER_FIRST_PAINT");
    std::unique_ptr<ExitAfterFirstPaint> paintWatch;
    if (exitAfterPaint && std::strcmp(exitAfterPaint, "1") == 0)
        paintWatch = std::make_unique<ExitAfterFirstPaint>(app);
    if (!app.InitInstance()) return app.HandedOff() ? EXIT_SUCCESS : EXIT_FAILURE;
    return app.exec();
}
