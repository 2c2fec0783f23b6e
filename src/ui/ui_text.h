// The program's texts (UTF-8 std::string and literals) to and from Qt's strings, and a two-language phrase in
// the language of a letter.
#pragma once

#include <QString>
#include <string>

#include "app/phrase.h"

namespace vftp {

inline QString Text(const char* utf8) { return QString::fromUtf8(utf8); }
inline QString Text(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
inline std::string Utf8(const QString& text) { return text.toStdString(); }
inline QString Text(char languageLetter, const TPhrase& phrase) { return Text(PhraseFor(languageLetter, phrase)); }

}  // namespace vftp
