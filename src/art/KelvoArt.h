// SPDX-License-Identifier: GPL-3.0-or-later
// KelvoArt: the program's pictures, icons and cursors, read from the Qt resources that
// resources/kelvo.qrc compiles in, as resources/manifest.txt lists them. Each picture comes back at
// its pixel size (times a scale for HiDPI) with its background rule already applied, so a caller
// only copies it: list pictures combined with the row by AND, toolbar strips with their key
// colour left out, the others as they are.
#pragma once

#include <QColor>
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

namespace kelvo::art {

// How the pixels around the art are made (manifest column "background").
enum class Background {
    Opaque,  // the source paints every pixel itself; copied as it is
    Alpha,   // per-pixel transparency (icons, cursors)
    White,   // pure white around the art: the result list combines it with the row by bitwise AND
    Key,     // a colour key: pixels of exactly that colour are transparent (toolbar strips)
};

enum class Type { Bitmap, Icon, Cursor };

struct Entry {
    Type type = Type::Bitmap;
    int id = 0;
    QString name;  // e.g. "caption-close"
    QSize size;    // pixel size at 1x
    Background background = Background::Opaque;
    QColor key;           // Background::Key only
    QPoint hotSpot;       // Type::Cursor only
    QString file;         // resource path, e.g. ":/kelvo/art/caption/close.svg"
    QString description;  // what the picture shows
};

// The colour the key strips' anti-aliased edges are composed over: the toolbar's face colour.
inline constexpr QRgb kFaceColour = 0xFFECE9D8;  // RGB(236,233,216)

// Every manifest line, in manifest order. Empty if the manifest cannot be read.
const QList<Entry>& Entries();

// The entry of a resource type and id; for an icon, the one of that pixel size (any size when
// `size` is empty). Null when there is none.
const Entry* Find(Type type, int id, QSize size = {});

// The source drawn at size × scale onto a transparent canvas, nothing else applied
// (ARGB32 premultiplied; null image if the source cannot be read).
QImage RenderSource(const Entry& entry, qreal scale = 1.0);

// The picture as the program uses it, at size × scale, with its device pixel ratio set to scale:
// Opaque and Key pictures as RGB32, White pictures as RGB32 on pure white, Alpha as ARGB32
// premultiplied. White: art covering less than a quarter of a pixel becomes pure white, the rest
// is composed over white, so no faint halo reaches the row under the AND. Key: coverage below one
// half becomes exactly the key colour, the rest is composed over kFaceColour and never equals the
// key.
QImage Render(const Entry& entry, qreal scale = 1.0);

// Render of the bitmap `id`; null image when it is not in the manifest.
QImage Bitmap(int id, qreal scale = 1.0);

// A strip's transparent colour when it takes it from its pixels: the first pixel in memory of the
// bottom-up bitmap (its bottom-left one), opaque. Black for a null strip.
QRgb MaskColour(const QImage& strip);

// A strip of pictures side by side cut into pictures `width` pixels wide (logical pixels, cut at
// the strip's pixel ratio) and as high as the strip, as many as the strip's width holds whole,
// every pixel of the colour `mask` made transparent (ARGB32).
QList<QImage> CutStrip(const QImage& strip, int width, QRgb mask);

// The application icon (icon 128) with each of its drawn sizes.
QIcon AppIcon();

// The cursor `id` with its hot spot; the arrow cursor when it is not in the manifest.
QCursor Cursor(int id, qreal scale = 1.0);

}  // namespace kelvo::art
