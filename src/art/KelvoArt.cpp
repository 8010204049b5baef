// SPDX-License-Identifier: GPL-3.0-or-later
// KelvoArt: manifest reading and rendering of the program's pictures (see KelvoArt.h).
#include "art/KelvoArt.h"

#include "ResourceIds.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QTextStream>

// Q_INIT_RESOURCE must be used outside any namespace. Calling it also makes the linker keep the
// compiled resources of this static library.
static void InitKelvoResources() { Q_INIT_RESOURCE(kelvo); }

// Registers the resources once, on first use.
static void EnsureKelvoResources() {
    static const bool registered = (InitKelvoResources(), true);
    (void)registered;
}

namespace kelvo::art {
namespace {

bool ParseSize(const QString& text, QSize* size) {
    const QStringList parts = text.split(u'x');
    if (parts.size() != 2) return false;
    bool okW = false, okH = false;
    const int w = parts[0].toInt(&okW), h = parts[1].toInt(&okH);
    if (!okW || !okH || w <= 0 || h <= 0) return false;
    *size = QSize(w, h);
    return true;
}

bool ParseBackground(const QString& text, Entry* e) {
    if (text == u"opaque")
        e->background = Background::Opaque;
    else if (text == u"alpha")
        e->background = Background::Alpha;
    else if (text == u"white")
        e->background = Background::White;
    else if (text.startsWith(u"key:")) {
        const QStringList rgb = text.mid(4).split(u',');
        if (rgb.size() != 3) return false;
        int c[3];
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            c[i] = rgb[i].toInt(&ok);
            if (!ok || c[i] < 0 || c[i] > 255) return false;
        }
        e->background = Background::Key;
        e->key = QColor(c[0], c[1], c[2]);
    } else {
        return false;
    }
    return true;
}

// One manifest line: type id name size background hotspot file description...
bool ParseLine(const QString& line, Entry* e) {
    const QStringList f = line.simplified().split(u' ');
    if (f.size() < 7) return false;
    if (f[0] == u"bitmap")
        e->type = Type::Bitmap;
    else if (f[0] == u"icon")
        e->type = Type::Icon;
    else if (f[0] == u"cursor")
        e->type = Type::Cursor;
    else
        return false;
    bool ok = false;
    e->id = f[1].toInt(&ok);
    if (!ok) return false;
    e->name = f[2];
    if (!ParseSize(f[3], &e->size) || !ParseBackground(f[4], e)) return false;
    if (f[5] != u"-") {
        const QStringList xy = f[5].split(u',');
        if (xy.size() != 2) return false;
        e->hotSpot = QPoint(xy[0].toInt(), xy[1].toInt());
    }
    e->file = QStringLiteral(":/kelvo/") + f[6];
    e->description = QStringList(f.begin() + 7, f.end()).join(u' ');
    return true;
}

QList<Entry> ReadManifest() {
    EnsureKelvoResources();
    QList<Entry> entries;
    QFile file(QStringLiteral(":/kelvo/manifest.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return entries;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        Entry e;
        if (ParseLine(line, &e))
            entries.append(e);
        else
            qWarning("kelvo-art: bad manifest line: %s", qPrintable(line));
    }
    return entries;
}

QSize Scaled(QSize size, qreal scale) {
    return QSize(qRound(size.width() * scale), qRound(size.height() * scale));
}

// Composes a premultiplied pixel over an opaque colour.
QRgb Over(QRgb src, QRgb dst) {
    const int a = qAlpha(src);
    auto ch = [a](int s, int d) { return s + (d * (255 - a) + 127) / 255; };
    return qRgb(ch(qRed(src), qRed(dst)), ch(qGreen(src), qGreen(dst)), ch(qBlue(src), qBlue(dst)));
}

QImage ApplyBackground(const Entry& e, const QImage& src) {
    switch (e.background) {
        case Background::Alpha:
            return src;
        case Background::Opaque:
            return src.convertToFormat(QImage::Format_RGB32);
        case Background::White: {
            QImage out(src.size(), QImage::Format_RGB32);
            for (int y = 0; y < src.height(); ++y) {
                const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
                QRgb* d = reinterpret_cast<QRgb*>(out.scanLine(y));
                for (int x = 0; x < src.width(); ++x)
                    d[x] =
                        qAlpha(s[x]) < 64 ? qRgb(255, 255, 255) : Over(s[x], qRgb(255, 255, 255));
            }
            return out;
        }
        case Background::Key: {
            const QRgb key = e.key.rgb();
            QImage out(src.size(), QImage::Format_RGB32);
            for (int y = 0; y < src.height(); ++y) {
                const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
                QRgb* d = reinterpret_cast<QRgb*>(out.scanLine(y));
                for (int x = 0; x < src.width(); ++x) {
                    if (qAlpha(s[x]) < 128) {
                        d[x] = key;
                        continue;
                    }
                    QRgb c = Over(s[x], kFaceColour);
                    // Art must never vanish into the key: nudge an exact hit by one step of blue.
                    if ((c & 0xFFFFFF) == (key & 0xFFFFFF))
                        c = qRgb(qRed(c), qGreen(c), qBlue(c) > 0 ? qBlue(c) - 1 : 1);
                    d[x] = c;
                }
            }
            return out;
        }
    }
    return src;
}

}  // namespace

const QList<Entry>& Entries() {
    static const QList<Entry> entries = ReadManifest();
    return entries;
}

const Entry* Find(Type type, int id, QSize size) {
    for (const Entry& e : Entries()) {
        if (e.type == type && e.id == id && (size.isEmpty() || e.size == size)) return &e;
    }
    return nullptr;
}

QImage RenderSource(const Entry& entry, qreal scale) {
    EnsureKelvoResources();
    QSvgRenderer svg(entry.file);
    const QSize px = Scaled(entry.size, scale);
    if (!svg.isValid() || px.isEmpty()) return {};
    QImage image(px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    svg.render(&p, QRectF(0, 0, px.width(), px.height()));
    p.end();
    return image;
}

QImage Render(const Entry& entry, qreal scale) {
    // The list draws its pictures on every paint; keep what was rendered once.
    static QMutex mutex;
    static QHash<QString, QImage> cache;
    const QString key = entry.file + u'@' + QString::number(entry.size.width()) + u'x' +
                        QString::number(entry.size.height()) + u'@' + QString::number(scale);
    {
        QMutexLocker lock(&mutex);
        const auto it = cache.constFind(key);
        if (it != cache.constEnd()) return *it;
    }
    const QImage src = RenderSource(entry, scale);
    if (src.isNull()) return {};
    QImage out = ApplyBackground(entry, src);
    out.setDevicePixelRatio(scale);
    QMutexLocker lock(&mutex);
    cache.insert(key, out);
    return out;
}

QImage Bitmap(int id, qreal scale) {
    const Entry* e = Find(Type::Bitmap, id);
    return e ? Render(*e, scale) : QImage();
}

QRgb MaskColour(const QImage& strip) {
    if (strip.isNull()) return qRgb(0, 0, 0);
    return strip.pixel(0, strip.height() - 1) | 0xFF000000u;
}

QList<QImage> CutStrip(const QImage& strip, int width, QRgb mask) {
    QList<QImage> pictures;
    const qreal ratio = strip.devicePixelRatio();
    const int pixels = qRound(width * ratio);
    if (strip.isNull() || pixels <= 0) return pictures;
    const QImage argb = strip.convertToFormat(QImage::Format_ARGB32);
    for (int i = 0; i < strip.width() / pixels; ++i) {
        QImage picture = argb.copy(i * pixels, 0, pixels, argb.height());
        for (int y = 0; y < picture.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x) {
                if ((line[x] & 0xFFFFFF) == (mask & 0xFFFFFF)) line[x] = 0;
            }
        }
        picture.setDevicePixelRatio(ratio);
        pictures.append(picture);
    }
    return pictures;
}

QIcon AppIcon() {
    // One pixmap per drawn size (the 16-pixel one is a drawing of its own); the icon engine
    // chooses among them for each size and screen. Drawn once: the application, the frame and
    // the tray all show it at start. Kept for the whole process (never destroyed, so no pixmap
    // outlives the application object's end).
    static const QIcon* const icon = [] {
        auto* drawn = new QIcon;
        for (const Entry& e : Entries()) {
            if (e.type == Type::Icon && e.id == res::IDI_APP)
                drawn->addPixmap(QPixmap::fromImage(Render(e)));
        }
        return drawn;
    }();
    return *icon;
}

QCursor Cursor(int id, qreal scale) {
    const Entry* e = Find(Type::Cursor, id);
    if (!e) return QCursor(Qt::ArrowCursor);
    const QImage image = Render(*e, scale);
    if (image.isNull()) return QCursor(Qt::ArrowCursor);
    // The hot spot is given in the cursor's own (1x) pixels; Qt scales it with the pixmap's ratio.
    return QCursor(QPixmap::fromImage(image), e->hotSpot.x(), e->hotSpot.y());
}

}  // namespace kelvo::art
