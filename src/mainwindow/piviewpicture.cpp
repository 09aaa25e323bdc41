/*
 * Paints a fixed 1350 by 400 picture of the unit with QPainter and makes the small pixmaps laid
 * over it. paintEvent paints in layers, back to front: the outside ducts, the housing over their
 * inner ends, the air paths inside, the bypass channel, the exchanger, and last the arrows and
 * fans on top. The file-scope rectangles and colours are shared by the painting and the helpers.
 * BypassFlap and HeaterCoil give places in widget coordinates, and BypassPicture and
 * HeaterCoilPicture take their pixmap sizes from them, so each picture fits its place.
 */
#include "piviewpicture.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

// Housing covers x 300 to 1049 and y 60 to 329, because QRect::right() is left + width - 1; the
// ducts are placed against these edges.
const QRect Housing(300, 60, 750, 270);
const QRect Exchanger(600, 90, 150, 210);
// The channel starts at x 548, just right of the bypass flap (500 to 547), and lies inside the
// housing's bottom at y 298 to 321.
const QRect BypassChannel(548, 298, 254, 24);
// Upper path y 105 to 164, lower path y 225 to 284; both lie inside the exchanger's y 90 to 299.
constexpr int UpperTop = 105, LowerTop = 225, PathHeight = 60;

// One colour per air stream: the ducts use it lightened by 165, the arrows darkened by 120.
const QColor OutdoorAir(0x4A, 0x90, 0xD9);
const QColor SupplyAir(0xE0, 0x6A, 0x3B);
const QColor ExtractAir(0xE3, 0xAE, 0x32);
const QColor ExhaustAir(0x8C, 0x8C, 0x8C);
const QColor Outline(0x40, 0x46, 0x50);

void duct(QPainter &p, const QRect &r, const QColor &air)
{
    p.setPen(QPen(Outline, 1.5));
    p.setBrush(air.lighter(165));
    p.drawRect(r);
}

// An arrow along the middle of a duct, pointing right or left.
void flow(QPainter &p, const QRect &r, const QColor &air, bool toRight)
{
    const double y = r.center().y();
    // The line ends 18 px inside each end of the duct, and the head's tip reaches 6 px beyond it
    // to cover the round cap; e.g. exhaustOut (x 40 to 299) pointing left: x0 58, x1 281, tip 52,
    // back 72.
    const double x0 = r.left() + 18, x1 = r.right() - 18;
    p.setPen(QPen(air.darker(120), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(x0, y), QPointF(x1, y));
    const double tip = toRight ? x1 + 6 : x0 - 6;
    const double back = toRight ? x1 - 14 : x0 + 14;
    p.setPen(Qt::NoPen);
    p.setBrush(air.darker(120));
    p.drawPolygon(QPolygonF({QPointF(tip, y), QPointF(back, y - 11), QPointF(back, y + 11)}));
}

void fan(QPainter &p, const QPoint &centre, const QColor &air)
{
    constexpr int radius = 24;
    p.setPen(QPen(Outline, 2));
    p.setBrush(Qt::white);
    p.drawEllipse(centre, radius, radius);
    p.setBrush(air.darker(110));
    p.setPen(Qt::NoPen);
    // Four blades 90 degrees apart, turned 20 degrees; save and restore keep each translate and
    // rotate from adding to the next blade's.
    for (int k = 0; k < 4; ++k) {
        p.save();
        p.translate(centre);
        p.rotate(90.0 * k + 20);
        QPainterPath blade;
        blade.moveTo(0, 0);
        blade.cubicTo(6, -6, 18, -8, 20, 0);
        blade.cubicTo(14, 3, 6, 3, 0, 0);
        p.drawPath(blade);
        p.restore();
    }
    p.setBrush(Outline);
    p.drawEllipse(centre, 4, 4);
}

} // namespace

TUnitPicture::TUnitPicture(QWidget *parent) : QWidget(parent)
{
    setFixedSize(PictureWidth, PictureHeight);
    // paintEvent fills the whole rect() first, so Qt need not clear the background before each
    // paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QRect TUnitPicture::BypassFlap()
{
    // Lies at the left end of the bypass channel, whose left edge is x 548.
    return QRect(500, 268, 48, 48);
}

QRect TUnitPicture::HeaterCoil()
{
    // Lies on the lower path (y 225 to 284), right of the supply fan at x 900 and inside the
    // housing's right edge at 1049.
    return QRect(966, 222, 36, 66);
}

void TUnitPicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0xF7, 0xF8, 0xFA));

    // Outside the unit: exhaust and outdoor air on the left, extract and supply air on the right.
    const QRect exhaustOut(40, UpperTop, Housing.left() - 40, PathHeight);
    // The left ducts run from x 40 to 299 (width 260), meeting the housing at 300; the right ones
    // run from 1050 to 1309.
    const QRect outdoorIn(40, LowerTop, Housing.left() - 40, PathHeight);
    const QRect extractIn(Housing.right() + 1, UpperTop, 260, PathHeight);
    const QRect supplyOut(Housing.right() + 1, LowerTop, 260, PathHeight);
    duct(p, exhaustOut, ExhaustAir);
    duct(p, outdoorIn, OutdoorAir);
    duct(p, extractIn, ExtractAir);
    duct(p, supplyOut, SupplyAir);

    // Painted after the outside ducts so that its border covers their inner ends.
    p.setPen(QPen(Outline, 2.5));
    p.setBrush(QColor(0xE4, 0xE7, 0xEC));
    p.drawRoundedRect(Housing, 10, 10);

    // Inside: both air paths through the exchanger, and the bypass channel below it.
    const QRect upperLeft(Housing.left(), UpperTop, Exchanger.left() - Housing.left(), PathHeight);
    // The width is Housing.right() - Exchanger.right(), 1049 - 749 = 300, so the path fills x 750
    // to 1049.
    const QRect upperRight(Exchanger.right() + 1, UpperTop, Housing.right() - Exchanger.right(), PathHeight);
    const QRect lowerLeft(Housing.left(), LowerTop, Exchanger.left() - Housing.left(), PathHeight);
    const QRect lowerRight(Exchanger.right() + 1, LowerTop, Housing.right() - Exchanger.right(), PathHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(ExhaustAir.lighter(165));
    p.drawRect(upperLeft);
    p.setBrush(ExtractAir.lighter(165));
    p.drawRect(upperRight);
    p.setBrush(OutdoorAir.lighter(165));
    p.drawRect(lowerLeft);
    p.setBrush(SupplyAir.lighter(165));
    p.drawRect(lowerRight);
    p.setBrush(OutdoorAir.lighter(180));
    p.setPen(QPen(Outline, 1.2, Qt::DashLine));
    p.drawRect(BypassChannel);
    // Short dashed sides from the channel's top corners (y 298) up to the lower path's bottom (y
    // 285) join the channel to it.
    p.drawLine(BypassChannel.topLeft(), QPoint(BypassChannel.left(), LowerTop + PathHeight));
    p.drawLine(BypassChannel.topRight(), QPoint(BypassChannel.right(), LowerTop + PathHeight));

    p.setPen(QPen(Outline, 2));
    p.setBrush(Qt::white);
    p.drawRect(Exchanger);
    // Plates crossing each other: the two airs meet in the exchanger without mixing.
    p.save();
    // Clipping one or two pixels inside the outline keeps the plates off the exchanger's border.
    p.setClipRect(Exchanger.adjusted(2, 2, -1, -1));
    p.setPen(QPen(QColor(0x9A, 0xA3, 0xAF), 1));
    const int w = Exchanger.width(), h = Exchanger.height();
    // k starts at -h so that the 45-degree lines starting left of the exchanger also cross it;
    // with w 150 and h 210, k runs from -210 to 354 in steps of 12.
    for (int k = -h; k < w + h; k += 12) {
        p.drawLine(Exchanger.left() + k, Exchanger.top(), Exchanger.left() + k + h, Exchanger.bottom());
        p.drawLine(Exchanger.left() + k, Exchanger.bottom(), Exchanger.left() + k + h, Exchanger.top());
    }
    p.restore();

    // Painted last so that the arrows lie over the ducts and housing: exhaust leaves to the left,
    // outdoor air enters to the right, extract air enters to the left, supply air leaves to the
    // right.
    flow(p, exhaustOut, ExhaustAir, false);
    flow(p, outdoorIn, OutdoorAir, true);
    flow(p, extractIn, ExtractAir, false);
    flow(p, supplyOut, SupplyAir, true);
    // Each fan sits mid-height on its path, y 135 and 255: exhaust on the upper left, supply on
    // the lower right.
    fan(p, QPoint(450, UpperTop + PathHeight / 2), ExhaustAir);
    fan(p, QPoint(900, LowerTop + PathHeight / 2), SupplyAir);
}

QPixmap TUnitPicture::BypassPicture(bool open)
{
    QPixmap pixmap(BypassFlap().size());
    // The transparent background lets the painted channel show around the flap.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF hinge(8, 8);
    p.setPen(QPen(Outline, 1.5));
    p.setBrush(open ? QColor(0x5C, 0xB8, 0x5C) : QColor(0xD9, 0x53, 0x4F));
    p.drawEllipse(hinge, 5, 5);
    // Closed: the flap shuts the channel off; open: it turns the outdoor air down into the channel.
    p.setPen(QPen(open ? QColor(0x2E, 0x7D, 0x32) : QColor(0xB7, 0x1C, 0x1C), 6, Qt::SolidLine, Qt::RoundCap));
    // The flap turns on a hinge at (8, 8): level to (40, 8) when closed, down to (40, 40) when
    // open.
    p.drawLine(hinge, open ? QPointF(40, 40) : QPointF(40, 8));
    return pixmap;
}

QPixmap TUnitPicture::ThermometerPicture()
{
    QPixmap pixmap(18, 30);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Outline, 1.2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(6, 1, 6, 20), 3, 3);
    p.setBrush(QColor(0xD9, 0x53, 0x4F));
    p.drawEllipse(QPointF(9, 23), 5.5, 5.5);
    p.setPen(Qt::NoPen);
    // The red column shares the bulb's brush and runs down into the bulb, so the two read as one.
    p.drawRect(QRectF(7.5, 9, 3, 12));
    return pixmap;
}

QPixmap TUnitPicture::HeaterCoilPicture()
{
    QPixmap pixmap(HeaterCoil().size());
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Outline, 1.2));
    p.setBrush(QColor(0xFF, 0xF1, 0xE6));
    p.drawRect(QRectF(1, 1, pixmap.width() - 2, pixmap.height() - 2));
    QPainterPath coil;
    const double left = 6, right = pixmap.width() - 6;
    coil.moveTo(left, 6);
    for (int k = 0; k < 6; ++k)
        coil.lineTo(k % 2 == 0 ? right : left, 6 + 9 * (k + 1));
    p.setPen(QPen(QColor(0xC6, 0x28, 0x28), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(coil);
    return pixmap;
}
