// The language question of a first start (Tlanguage): a small modal dialog with "Deutsch" and "English".
#pragma once

class QWidget;

namespace vftp {

// Shows the dialog with the radio button of letter checked; true with the chosen letter ('G' or 'E') when
// the operator confirmed with "OK", false when the dialog was closed otherwise.
bool AskLanguageDialog(QWidget* parent, char& letter);

}  // namespace vftp
