// Draws the pictures of the Mixport window: a top view of each console
// family, the placeholder faces of the source and destination lists, the
// arrow between them and the application icon. Run once; the PNGs it writes
// are committed under app/resources/.
//
//   mixport_draw_pictures <resources folder>

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cstdio>

namespace {

const QColor kOutline(0x33, 0x3a, 0x44);
const QColor kBodyTop(0xf4, 0xf5, 0xf7);
const QColor kBodyBottom(0xd9, 0xdd, 0xe3);
const QColor kPanel(0xc4, 0xca, 0xd3);
const QColor kScreen(0x1f, 0x4e, 0x79);
const QColor kScreenGlow(0x4f, 0x9b, 0xd9);
const QColor kAccent(0xe0, 0x6c, 0x1b);

// How one console family looks from above.
struct ConsoleLook {
    const char* file;
    const char* name;
    int faderBanks;      // groups of faders, separated by a gap
    int fadersPerBank;
    int screens;         // touch screens above the fader banks
    bool screenInCentre; // one central screen between two fader banks
    int knobRows;        // rows of channel-strip encoders
    qreal depth;         // body height as a share of the drawing area
};

QImage newCanvas(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

void drawLabel(QPainter& p, const QRectF& r, const QString& text, int pixelSize, const QColor& c) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(true);
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, Qt::AlignCenter, text);
}

void drawConsole(const ConsoleLook& look, const QString& folder) {
    const int size = 98;
    QImage img = newCanvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // Body: a desk seen from above, the meter bridge slightly narrower.
    const qreal left = 5, right = size - 5, top = 12;
    const qreal bodyH = 60 * look.depth;
    const QRectF body(left, top + (60 - bodyH), right - left, bodyH);
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    g.setColorAt(0, kBodyTop);
    g.setColorAt(1, kBodyBottom);
    p.setPen(QPen(kOutline, 1.4));
    p.setBrush(g);
    p.drawRoundedRect(body, 4, 4);

    // Meter bridge / screen strip at the back of the desk.
    const QRectF bridge(body.left() + 3, body.top() + 3, body.width() - 6, body.height() * 0.30);
    p.setPen(QPen(kOutline, 0.8));
    p.setBrush(kPanel);
    p.drawRoundedRect(bridge, 2, 2);

    auto drawScreen = [&](const QRectF& r) {
        QLinearGradient sg(r.topLeft(), r.bottomRight());
        sg.setColorAt(0, kScreenGlow);
        sg.setColorAt(1, kScreen);
        p.setPen(QPen(kOutline, 0.8));
        p.setBrush(sg);
        p.drawRoundedRect(r, 1.5, 1.5);
        // A few meter bars on the screen.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 150));
        const int bars = int(r.width() / 4);
        for (int i = 0; i < bars; ++i) {
            const qreal h = (r.height() - 3) * (0.35 + 0.5 * ((i * 37) % 11) / 10.0);
            p.drawRect(QRectF(r.left() + 1.5 + i * 4, r.bottom() - 1.5 - h, 2, h));
        }
    };

    // Fader area: banks of fader slots with caps, encoders above them.
    const qreal stripTop = bridge.bottom() + 3;
    const qreal stripBottom = body.bottom() - 3;
    const int banks = look.faderBanks;
    const qreal centreGap = look.screenInCentre ? body.width() * 0.30 : 0;
    const qreal bankGap = 3;
    const qreal usable = body.width() - 8 - centreGap - bankGap * (banks - 1);
    const qreal bankW = usable / banks;
    qreal x = body.left() + 4;
    for (int b = 0; b < banks; ++b) {
        if (look.screenInCentre && b == banks / 2) {
            const QRectF centre(x, stripTop, centreGap - bankGap, stripBottom - stripTop);
            drawScreen(centre.adjusted(1, 1, -1, -(centre.height() * 0.35)));
            // Master section knobs under the centre screen.
            p.setPen(QPen(kOutline, 0.7));
            p.setBrush(kBodyTop);
            for (int k = 0; k < 3; ++k)
                p.drawEllipse(QPointF(centre.left() + centre.width() * (k + 1) / 4.0,
                                      centre.bottom() - centre.height() * 0.18),
                              1.8, 1.8);
            x += centreGap;
        }
        const QRectF bank(x, stripTop, bankW, stripBottom - stripTop);
        p.setPen(QPen(kOutline, 0.6));
        p.setBrush(QColor(0xe9, 0xec, 0xf0));
        p.drawRoundedRect(bank, 1.5, 1.5);
        const qreal pitch = bank.width() / look.fadersPerBank;
        const qreal knobZone = bank.height() * (0.12 * look.knobRows);
        for (int f = 0; f < look.fadersPerBank; ++f) {
            const qreal cx = bank.left() + pitch * (f + 0.5);
            p.setPen(QPen(kOutline, 0.5));
            p.setBrush(kBodyTop);
            for (int r = 0; r < look.knobRows; ++r)
                p.drawEllipse(QPointF(cx, bank.top() + 2.2 + r * bank.height() * 0.12),
                              qMin<qreal>(1.2, pitch * 0.32), qMin<qreal>(1.2, pitch * 0.32));
            const qreal slotTop = bank.top() + knobZone + 2;
            const qreal slotBottom = bank.bottom() - 2;
            p.setPen(QPen(kOutline, 0.7));
            p.drawLine(QPointF(cx, slotTop), QPointF(cx, slotBottom));
            const qreal capY = slotTop + (slotBottom - slotTop) * (0.25 + 0.5 * ((f * 7 + b * 3) % 5) / 4.0);
            const bool master = (b == banks - 1 && f == look.fadersPerBank - 1);
            p.setPen(QPen(kOutline, 0.5));
            p.setBrush(master ? kAccent : QColor(0x55, 0x5d, 0x68));
            p.drawRect(QRectF(cx - qMin<qreal>(1.6, pitch * 0.4), capY - 1.2,
                              2 * qMin<qreal>(1.6, pitch * 0.4), 2.4));
        }
        x += bankW + bankGap;
    }

    // Screens on the bridge.
    if (look.screens > 0) {
        const qreal sw = (bridge.width() - 4 - (look.screens - 1) * 3) / look.screens;
        for (int s = 0; s < look.screens; ++s)
            drawScreen(QRectF(bridge.left() + 2 + s * (sw + 3), bridge.top() + 2, sw, bridge.height() - 4));
    } else {
        // Meter bridge with LED ladders only.
        p.setPen(Qt::NoPen);
        for (int i = 0; i < int(bridge.width() / 3) - 1; ++i) {
            const qreal h = (bridge.height() - 4) * (0.3 + 0.6 * ((i * 13) % 7) / 6.0);
            p.setBrush(i % 8 == 7 ? kAccent : QColor(0x3c, 0x9a, 0x5f));
            p.drawRect(QRectF(bridge.left() + 2.5 + i * 3, bridge.bottom() - 2 - h, 1.6, h));
        }
    }

    drawLabel(p, QRectF(0, size - 22, size, 20), QString::fromLatin1(look.name), 13, kOutline);
    p.end();
    img.save(folder + QStringLiteral("/images/") + QString::fromLatin1(look.file));
}

// A dashed desk outline with a short text: the face of a list that has no
// console yet.
void drawPlaceholder(const QString& path, const QString& line1, const QString& line2) {
    const int size = 98;
    QImage img = newCanvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPen dash(QColor(0x7a, 0x84, 0x92), 1.4, Qt::DashLine);
    p.setPen(dash);
    p.setBrush(QColor(255, 255, 255, 90));
    p.drawRoundedRect(QRectF(6, 14, 86, 54), 5, 5);
    // A faint fader row inside the outline.
    p.setPen(QPen(QColor(0xa8, 0xb0, 0xbb), 0.9));
    for (int i = 0; i < 8; ++i)
        p.drawLine(QPointF(16 + i * 9.5, 34), QPointF(16 + i * 9.5, 60));
    drawLabel(p, QRectF(0, 20, size, 14), line1, 11, QColor(0x4a, 0x55, 0x63));
    drawLabel(p, QRectF(0, size - 24, size, 20), line2, 11, QColor(0x4a, 0x55, 0x63));
    p.end();
    img.save(path);
}

void drawArrow(const QString& path) {
    const int w = 91 * 2, h = 41 * 2;  // drawn at twice the label size for a smooth scale-down
    QImage img = newCanvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(w * 0.38, 4);
    arrow.lineTo(w * 0.62, 4);
    arrow.lineTo(w * 0.62, h * 0.48);
    arrow.lineTo(w * 0.78, h * 0.48);
    arrow.lineTo(w * 0.5, h - 4);
    arrow.lineTo(w * 0.22, h * 0.48);
    arrow.lineTo(w * 0.38, h * 0.48);
    arrow.closeSubpath();
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(0x6f, 0xb4, 0xea));
    g.setColorAt(1, QColor(0x1f, 0x5f, 0xa6));
    p.setPen(QPen(QColor(0x17, 0x3f, 0x6b), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(g);
    p.drawPath(arrow);
    p.end();
    img.save(path);
}

void drawIcon(const QString& path) {
    const int s = 512;
    QImage img = newCanvas(s, s);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, s);
    bg.setColorAt(0, QColor(0x2a, 0x6f, 0xb8));
    bg.setColorAt(1, QColor(0x12, 0x36, 0x63));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(16, 16, s - 32, s - 32), 96, 96);

    // Four fader strips.
    const qreal slotTop = 120, slotBottom = 400;
    const qreal caps[4] = {0.30, 0.62, 0.45, 0.20};
    for (int i = 0; i < 4; ++i) {
        const qreal cx = 128 + i * 85;
        p.setPen(QPen(QColor(255, 255, 255, 110), 14, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(cx, slotTop), QPointF(cx, slotBottom));
        const qreal cy = slotTop + (slotBottom - slotTop) * caps[i];
        p.setPen(QPen(QColor(0x0b, 0x22, 0x40), 6));
        p.setBrush(i == 3 ? kAccent : QColor(0xf2, 0xf4, 0xf7));
        p.drawRoundedRect(QRectF(cx - 30, cy - 18, 60, 36), 8, 8);
        p.drawLine(QPointF(cx - 22, cy), QPointF(cx + 22, cy));
    }
    // A turning arrow around the strips: one show, carried to another desk.
    QPen arc(QColor(0xff, 0xc8, 0x7a), 22, Qt::SolidLine, Qt::RoundCap);
    p.setPen(arc);
    p.setBrush(Qt::NoBrush);
    const QRectF ring(70, 70, s - 140, s - 140);
    p.drawArc(ring, 200 * 16, 120 * 16);
    QPainterPath head;
    const QPointF tip(ring.center().x() + ring.width() / 2 * qCos(qDegreesToRadians(320.0)),
                      ring.center().y() - ring.height() / 2 * qSin(qDegreesToRadians(320.0)));
    head.moveTo(tip + QPointF(-10, 38));
    head.lineTo(tip + QPointF(36, -22));
    head.lineTo(tip + QPointF(-42, -22));
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xc8, 0x7a));
    p.drawPath(head);
    p.end();
    img.save(path);
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder + QStringLiteral("/images"));
    QDir().mkpath(folder + QStringLiteral("/Icons"));

    const ConsoleLook looks[] = {
        {"KX3BConsole.png", "KX3B", 1, 16, 0, false, 2, 0.80},
        {"JN8SConsole.png", "JN8S", 2, 12, 1, false, 2, 0.88},
        {"DV5Console.png", "DV5", 2, 8, 0, true, 1, 0.92},
        {"TQConsole.png", "TQ", 2, 8, 2, false, 1, 1.0},
        {"KX40Console.png", "KX40", 3, 8, 3, false, 1, 1.0},
    };
    for (const ConsoleLook& look : looks)
        drawConsole(look, folder);
    drawPlaceholder(folder + QStringLiteral("/images/select_device.PNG"), QStringLiteral("?"),
                    QStringLiteral("Select"));
    drawPlaceholder(folder + QStringLiteral("/images/none_device.PNG"), QString(),
                    QStringLiteral("No file"));
    drawArrow(folder + QStringLiteral("/images/bottom_arrow_enabled.png"));
    drawIcon(folder + QStringLiteral("/Icons/MixportFinal_512.png"));
    return 0;
}
