/*
 * Shows the painted logo as a frameless splash window, centred and above other windows. ShowLogo
 * resets the count and starts the timer, each timeout calls Tick, and the last tick stops the
 * timer and closes the window.
 */
#include "ui/logo_splash.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace vftp {

Tform5::Tform5(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("form5");
    setFixedSize(320, 160);
    // With a 1000 ms interval and kTicksShown at 8, the logo stays up about eight seconds.
    timer_.setInterval(1000);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
}

void Tform5::ShowLogo() {
    // Resetting here lets a second ShowLogo count a full eight ticks again.
    ticks_ = 0;
    // Without a primary screen the window keeps its position and is still shown.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    timer_.start();
}

void Tform5::Tick() {
    // The pre-increment counts this tick first, so ticks one to seven return and the eighth
    // closes.
    if (++ticks_ < kTicksShown) return;
    timer_.stop();
    close();
}

void Tform5::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient runs diagonally, dark blue at the top left to light blue at the bottom right.
    QLinearGradient sky(0, 0, width(), height());
    sky.setColorAt(0, QColor(0, 0, 128));
    sky.setColorAt(1, QColor(90, 140, 220));
    p.fillRect(rect(), sky);
    // A folder with an arrow going up out of it: files leaving for the network.
    const QRectF folder(28, 56, 84, 64);
    p.setPen(QPen(QColor(120, 90, 0), 2));
    p.setBrush(QColor(240, 200, 60));
    // The folder's tab starts 10 px above the body's top edge at 56, so it sits at y 46 and
    // overlaps the body by 6 px.
    p.drawRoundedRect(QRectF(folder.left(), folder.top() - 10, 36, 16), 3, 3);
    p.drawRoundedRect(folder, 4, 4);
    QPainterPath arrow;
    // The tip is at (70, 26) and the shaft, x 62 to 78, reaches down to y 80, inside the folder
    // body. It is drawn after the folder, so it covers it.
    arrow.moveTo(70, 26);
    arrow.lineTo(92, 50);
    arrow.lineTo(78, 50);
    arrow.lineTo(78, 80);
    arrow.lineTo(62, 80);
    arrow.lineTo(62, 50);
    arrow.lineTo(48, 50);
    arrow.closeSubpath();
    p.setPen(QPen(Qt::darkGreen, 2));
    p.setBrush(QColor(0, 190, 0));
    p.drawPath(arrow);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPointSize(26);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(130, 40, width() - 140, 50), Qt::AlignLeft | Qt::AlignVCenter, "vftp");
    font.setPointSize(10);
    font.setBold(false);
    p.setFont(font);
    p.drawText(QRect(130, 90, width() - 140, 40), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, "FTP server");
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::NoBrush);
    // Shrinking the rectangle by one pixel keeps the right and bottom edges of the 1 px frame
    // inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace vftp
