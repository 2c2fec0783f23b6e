// A text the operator sees, in the program's two languages, and the choice between them by language letter.
#pragma once

namespace vftp {

struct TPhrase {
    const char* english;
    const char* german;
};

// English for 'E', German for every other letter.
constexpr const char* PhraseFor(char languageLetter, const TPhrase& phrase) {
    return languageLetter == 'E' ? phrase.english : phrase.german;
}

}  // namespace vftp
