// UrlOpener: links to the desktop's handler, through one replaceable opener.
#include "app/UrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace kelvo::app {

namespace {

UrlOpenerFunction& Opener() {
    static UrlOpenerFunction opener;
    return opener;
}

bool Open(const QString& url) {
    if (Opener()) {
        Opener()(url);
        return true;
    }
    return QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
}

bool HasScheme(const QString& url, QLatin1StringView scheme) {
    return url.startsWith(scheme, Qt::CaseInsensitive);
}

}  // namespace

void SetUrlOpener(UrlOpenerFunction opener) { Opener() = std::move(opener); }

bool OpenWebLink(const QString& url) {
    if (!HasScheme(url, QLatin1StringView("http://")) &&
        !HasScheme(url, QLatin1StringView("https://")))
        return false;
    return Open(url);
}

bool OpenMessagingLink(const QString& url) {
    if (!HasScheme(url, QLatin1StringView("aliim:"))) return false;
    return Open(url);
}

}  // namespace kelvo::app
