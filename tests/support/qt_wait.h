// Runs Qt's loop (and through the window's bridge the server's) until a condition holds; bounded in turns and
// in time. Shared by the window tests and the tools that drive the window.
#pragma once

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <functional>

namespace vftp::test {

// At most 3000 turns and the given seconds.
inline bool WaitForQt(const std::function<bool()>& pred, int seconds = 5) {
    QTimer tick;
    tick.start(2);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (int turn = 0; turn < 3000 && std::chrono::steady_clock::now() < deadline; ++turn) {
        if (pred()) return true;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return pred();
}

}  // namespace vftp::test
