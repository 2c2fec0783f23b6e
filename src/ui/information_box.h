// The information box with one "OK" button that the windows raise. Opened, not executed: a box raised inside a
// loop turn must not hold the server while it waits for OK. Deletes itself when closed.
#pragma once

#include <string>

class QWidget;

namespace vftp {

void OpenInformationBox(QWidget* parent, const std::string& text);

}  // namespace vftp
