// Tform5: the logo shown once start-up is done. A borderless window kept above the others, centred on the
// screen, with a picture painted in code; it closes itself on the eighth tick of its one-second timer.
// Owns its timer.
#pragma once

#include <QTimer>
#include <QWidget>

namespace vftp {

class Tform5 : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTicksShown = 8;

    explicit Tform5(QWidget* parent);

    // Centres the logo on the screen, shows it and starts counting from zero.
    void ShowLogo();
    // One tick of the timer; the eighth closes the window. Public so tests need not wait the seconds.
    void Tick();
    QTimer& Timer() { return timer_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer timer_;
    int ticks_ = 0;
};

}  // namespace vftp
