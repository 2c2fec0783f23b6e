// Records a socket's events as short texts ("state:wsConnected", "connected:0", "closed:10054", ...) so a
// test can assert their order.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "net/wsocket.h"

namespace vftp::test {

// Keeps events in arrival order, across all sockets attached to it.
struct EventRecorder {
    std::vector<std::string> events;

    // Attach replaces the socket's five handlers, so a handler set earlier on one of these events
    // is lost, and one set afterwards stops its recording. The lambdas capture this, so the
    // recorder must outlive every socket attached to it.
    void Attach(TCustomWSocket& s) {
        s.OnChangeState = [this](TCustomWSocket&, TSocketState, TSocketState to) {
            events.push_back(std::string("state:") + SocketStateName(to));
        };
        s.OnSessionConnected = [this](TCustomWSocket&, int e) { events.push_back("connected:" + std::to_string(e)); };
        s.OnSessionClosed = [this](TCustomWSocket&, int e) { events.push_back("closed:" + std::to_string(e)); };
        s.OnDataSent = [this](TCustomWSocket&, int e) { events.push_back("sent:" + std::to_string(e)); };
        // The bool parameter is left as the socket passed it in.
        s.OnBgException = [this](TCustomWSocket&, const std::exception& e, bool&) {
            events.push_back(std::string("bg:") + e.what());
        };
    }
    int Count(const std::string& text) const {
        return static_cast<int>(std::count(events.begin(), events.end(), text));
    }
    // rfind at position 0 only tests whether the event begins with the prefix: "closed:" matches
    // both "closed:0" and "closed:10054".
    int CountPrefix(const std::string& prefix) const {
        return static_cast<int>(
            std::count_if(events.begin(), events.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }));
    }
    bool Has(const std::string& text) const { return Count(text) > 0; }
    // The events from the first occurrence of `from` on.
    std::vector<std::string> From(const std::string& from) const {
        // When `from` never occurred, find returns end and the result is empty.
        auto it = std::find(events.begin(), events.end(), from);
        return std::vector<std::string>(it, events.end());
    }
};

}  // namespace vftp::test
