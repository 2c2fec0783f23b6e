#include "ui/status_image.h"

#include <QPainter>

namespace vftp {

QPixmap DrawLamp(const QColor& color, int width, int height) {
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color.darker(180), 1));
    QRadialGradient glow(width * 0.35, height * 0.35, width * 0.8);
    glow.setColorAt(0, color.lighter(170));
    glow.setColorAt(1, color);
    painter.setBrush(glow);
    painter.drawRoundedRect(QRectF(0.5, 0.5, width - 1.0, height - 1.0), width / 2.0, width / 2.0);
    return pixmap;
}

TStatusImage::TStatusImage(const QColor& color, QWidget* parent) : QLabel(parent) {
    // Twice the design's 9 x 15 pixels: the design size is hard to hit with a double click today.
    setPixmap(DrawLamp(color, 18, 30));
    setFixedSize(18, 30);
}

void TStatusImage::mouseDoubleClickEvent(QMouseEvent* event) {
    QLabel::mouseDoubleClickEvent(event);
    if (OnDoubleClick) OnDoubleClick();
}

}  // namespace vftp
