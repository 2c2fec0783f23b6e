// TStatusImage: one of the two small status pictures of the main window's header (green: listening, red:
// stopped), drawn in code; a double click calls its handler. Owns nothing but its picture.
#pragma once

#include <QLabel>
#include <functional>

namespace vftp {

class TStatusImage : public QLabel {
public:
    TStatusImage(const QColor& color, QWidget* parent);
    std::function<void()> OnDoubleClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// A round lamp of the colour, for the status images and the tray icon.
QPixmap DrawLamp(const QColor& color, int width, int height);

}  // namespace vftp
