// Draws the program's own pictures (splash, login banner, about window,
// encouragement picture, the icon in the desktop's sizes under icons/) into
// the folder given as the first argument.
// Built on request only: cmake --build build --target quovix_make_images
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace {

// Every text uses this family except the wordmark; if the family is missing, Qt substitutes
// another.
const QString kSans = QStringLiteral("Noto Sans CJK SC");
const QColor kDeep(0x0f, 0x2f, 0x57), kMid(0x1d, 0x5b, 0x96), kTeal(0x1f, 0x9a, 0x9a), kGold(0xf2, 0xb1, 0x34);

// Hinting is turned off so the glyph shapes do not depend on the rendering machine's hinting
// settings.
QFont font(int px, int weight = QFont::Normal, const QString &family = kSans)
{
    QFont f(family);
    f.setPixelSize(px);
    f.setWeight(QFont::Weight(weight));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Shared by the three banners. The glow centre sits 18% of the width in from the right and 10% of
// the height down; on the 488×300 logo that is (400.16, 30) with radius 268.4.
void background(QPainter &p, const QRectF &r)
{
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, kDeep);
    g.setColorAt(0.6, kMid);
    g.setColorAt(1, kTeal);
    p.fillRect(r, g);
    // Soft light in the upper right.
    QRadialGradient glow(r.right() - r.width() * 0.18, r.top() + r.height() * 0.1, r.width() * 0.55);
    glow.setColorAt(0, QColor(255, 255, 255, 60));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(r, glow);
    // Faint grid of a worksheet.
    p.setPen(QPen(QColor(255, 255, 255, 18), 1));
    // Grid lines every 24 px from the left and top edges, stopping before the far edge; 488 px
    // wide gives 21 vertical lines.
    for (qreal x = r.left(); x < r.right(); x += 24)
        p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
    for (qreal y = r.top(); y < r.bottom(); y += 24)
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
}

// The mark: a quotation sheet with a rising line, in a rounded square.
void mark(QPainter &p, const QRectF &r)
{
    // save and restore keep the pen, brush and hint changes below from leaking into the caller's
    // later drawing.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(r, r.width() * 0.22, r.width() * 0.22);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(255, 255, 255, 250));
    g.setColorAt(1, QColor(0xe4, 0xee, 0xf8));
    p.fillPath(tile, g);
    // Every measure of the mark is in tenths of its width, so it scales with any rectangle. For
    // the logo's 92 px tile, u is 9.2 and the sheet starts at (62.08, 74.56) with size
    // 47.84×58.88.
    const qreal u = r.width() / 10.0;
    QRectF sheet(r.left() + 2.4 * u, r.top() + 1.8 * u, 5.2 * u, 6.4 * u);
    p.setPen(QPen(kMid, u * 0.42, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(sheet, u * 0.5, u * 0.5);
    p.setPen(QPen(kMid.lighter(140), u * 0.3, Qt::SolidLine, Qt::RoundCap));
    // Two text lines, one u apart, starting 1.3 u below the sheet's top.
    for (int i = 0; i < 2; ++i)
        p.drawLine(QPointF(sheet.left() + u, sheet.top() + u * (1.3 + i)), QPointF(sheet.right() - u * 1.4, sheet.top() + u * (1.3 + i)));
    QPainterPath rise;
    rise.moveTo(sheet.left() + u * 0.9, sheet.bottom() - u * 1.0);
    rise.lineTo(sheet.left() + u * 2.2, sheet.bottom() - u * 2.3);
    rise.lineTo(sheet.left() + u * 3.1, sheet.bottom() - u * 1.6);
    // The rising line ends 0.9 u past the sheet's right edge; the gold dot below is centred on
    // that same point, so the two meet.
    rise.lineTo(sheet.right() + u * 0.9, sheet.top() + u * 2.6);
    p.setPen(QPen(kGold, u * 0.55, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(rise);
    p.setBrush(kGold);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(sheet.right() + u * 0.9, sheet.top() + u * 2.6), u * 0.7, u * 0.7);
    p.restore();
}

// The wordmark uses its own family and is always white bold; the caller chooses only its position
// and pixel size.
void wordmark(QPainter &p, const QPointF &at, int px)
{
    p.setFont(font(px, QFont::Bold, QStringLiteral("DejaVu Sans")));
    p.setPen(Qt::white);
    p.drawText(at, QStringLiteral("Quovix"));
}

QImage logo()
{
    QImage img(488, 300, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    background(p, img.rect());
    mark(p, QRectF(40, 58, 92, 92));
    wordmark(p, QPointF(152, 120), 54);
    p.setFont(font(19, QFont::Medium));
    p.setPen(QColor(255, 255, 255, 230));
    p.drawText(QPointF(155, 150), QStringLiteral("报价 · 合同 · 往来管理系统"));
    p.setPen(QPen(QColor(255, 255, 255, 70), 1));
    // A faint rule across the picture, 40 px in from each side.
    p.drawLine(QPointF(40, 196), QPointF(448, 196));
    p.setFont(font(14));
    p.setPen(QColor(255, 255, 255, 200));
    p.drawText(QRectF(40, 208, 408, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("为小型贸易企业打造的桌面数据库软件"));
    // This line and the version label share one rectangle; one is left-aligned and the other
    // right-aligned, so both fit on the same row.
    p.drawText(QRectF(40, 258, 408, 22), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("正在启动，请稍候……"));
    p.setFont(font(12));
    p.setPen(QColor(255, 255, 255, 150));
    p.drawText(QRectF(40, 258, 408, 22), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("版本 1.0"));
    return img;
}

QImage loginBanner()
{
    QImage img(600, 120, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    background(p, img.rect());
    mark(p, QRectF(28, 24, 72, 72));
    wordmark(p, QPointF(118, 68), 38);
    p.setFont(font(16, QFont::Medium));
    p.setPen(QColor(255, 255, 255, 225));
    p.drawText(QPointF(120, 94), QStringLiteral("报价 · 合同 · 往来管理系统"));
    p.setFont(font(22, QFont::Bold));
    p.setPen(QColor(255, 255, 255, 235));
    // Right-aligned in a box ending 28 px from the right edge, which balances the 28 px margin of
    // the mark on the left.
    p.drawText(QRectF(360, 20, 212, 80), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("系统登录"));
    return img;
}

QImage aboutUs()
{
    QImage img(440, 150, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    background(p, img.rect());
    mark(p, QRectF(30, 33, 84, 84));
    wordmark(p, QPointF(136, 80), 44);
    p.setFont(font(16, QFont::Medium));
    p.setPen(QColor(255, 255, 255, 225));
    p.drawText(QPointF(139, 110), QStringLiteral("报价 · 合同 · 往来管理系统"));
    return img;
}

// Transparent, so it sits on light and dark styles alike; the upper left
// stays free for the slogan drawn over it.
QImage excitation()
{
    QImage img(670, 528, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Hills.
    auto hill = [&](qreal x0, qreal peakX, qreal peakY, qreal x1, QColor c) {
        QPainterPath h;
        h.moveTo(x0, 528);
        h.cubicTo(x0 + (peakX - x0) * 0.5, 528, peakX - 60, peakY, peakX, peakY);
        h.cubicTo(peakX + 60, peakY, x1 - (x1 - peakX) * 0.5, 528, x1, 528);
        h.closeSubpath();
        p.fillPath(h, c);
    };
    QColor back = kTeal;
    back.setAlpha(60);
    // The paler back hill is painted first, so the front hill overlaps it.
    hill(150, 420, 300, 700, back);
    QColor front = kMid;
    front.setAlpha(90);
    hill(260, 540, 360, 760, front);
    // Rising bars.
    const int bars[] = {60, 95, 130, 175, 230};
    for (int i = 0; i < 5; ++i) {
        const QRectF b(300 + i * 56, 500 - bars[i], 38, bars[i]);
        QLinearGradient g(b.topLeft(), b.bottomLeft());
        // Only the last, tallest bar is gold. Its gradient fades to alpha 120 at the bottom.
        QColor top = i == 4 ? kGold : kMid.lighter(130);
        g.setColorAt(0, top);
        top.setAlpha(120);
        g.setColorAt(1, top);
        QPainterPath path;
        path.addRoundedRect(b, 6, 6);
        p.fillPath(path, g);
    }
    // Arrow over the bars.
    QPainterPath arrow;
    arrow.moveTo(290, 430);
    arrow.cubicTo(380, 410, 470, 330, 560, 230);
    p.setPen(QPen(kGold, 9, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(arrow);
    const QPointF tip(580, 206);
    // The arrowhead is a separate filled triangle placed just past the curve's end at (560, 230),
    // pointing the same way.
    QPolygonF head{tip, QPointF(548, 218), QPointF(570, 240)};
    p.setBrush(kGold);
    p.setPen(Qt::NoPen);
    p.drawPolygon(head);
    // Flag on the summit.
    p.setPen(QPen(kDeep.lighter(150), 4, Qt::SolidLine, Qt::RoundCap));
    // The pole stands on the back hill's peak at (420, 300); the flag hangs from its top.
    p.drawLine(QPointF(420, 300), QPointF(420, 200));
    QPainterPath flag;
    flag.moveTo(422, 202);
    flag.cubicTo(450, 190, 470, 222, 500, 208);
    flag.lineTo(500, 246);
    flag.cubicTo(470, 258, 450, 228, 422, 240);
    flag.closeSubpath();
    p.fillPath(flag, QColor(0xd9, 0x4a, 0x3a));
    // Sparkles.
    p.setBrush(kGold);
    for (const QPointF &c : {QPointF(610, 150), QPointF(520, 120), QPointF(640, 260)}) {
        QPainterPath star;
        for (int k = 0; k < 8; ++k) {
            // Even steps (0°, 90°, 180°, 270°) reach radius 9 and odd steps fall back to 3, giving
            // a four-pointed star.
            const qreal r = k % 2 ? 3.0 : 9.0;
            const qreal a = k * M_PI / 4;
            const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
            // The first point starts the path and each later point extends it.
            k ? star.lineTo(pt) : star.moveTo(pt);
        }
        star.closeSubpath();
        p.fillPath(star, kGold);
    }
    return img;
}

// The mark on the banners' colours, so it stands out on light and dark panels.
QImage icon(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, size, size);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, kDeep);
    g.setColorAt(0.6, kMid);
    g.setColorAt(1, kTeal);
    QPainterPath tile;
    // Corner rounding uses the same 22% ratio as the mark's own tile, so the two outlines match.
    tile.addRoundedRect(r, size * 0.22, size * 0.22);
    p.fillPath(tile, g);
    // A 10% inset on each side; at 32 px the mark sits in a 25.6 px square starting at 3.2.
    const qreal inset = size * 0.1;
    mark(p, r.adjusted(inset, inset, -inset, -inset));
    return img;
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QGuiApplication is built, so the program can run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // With no argument, the pictures go to the current directory.
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    bool ok = logo().save(dir + QStringLiteral("/logo.png"));
    // `&& ok` comes after the save, so every picture is still attempted after an earlier one
    // fails.
    ok = loginBanner().save(dir + QStringLiteral("/login.png")) && ok;
    ok = aboutUs().save(dir + QStringLiteral("/aboutus.png")) && ok;
    ok = excitation().save(dir + QStringLiteral("/excitation.png")) && ok;
    // The icons folder must exist before the icon saves below; a failure here makes those saves
    // fail too.
    ok = QDir(dir).mkpath(QStringLiteral("icons")) && ok;
    for (int size : {16, 32, 48, 64, 128, 256})
        ok = icon(size).save(dir + QStringLiteral("/icons/quovix-%1.png").arg(size)) && ok;
    // Exit code 1 if any save or the folder creation failed.
    return ok ? 0 : 1;
}
