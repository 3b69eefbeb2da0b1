// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Outcomes.h"

#include <sstream>

#include "cli/Output.h"

namespace corvane::cli {

// Words the command line uses for a card's error code, a check's refusal and the help on outcomes.
// RefusedText puts the code through ShownErrorCode, which cuts it before escaping, so the limit
// counts the card's own bytes. CardWordsHelp takes its words from OutcomeWordList, so the help
// follows that list.
std::string ShownErrorCode(std::string_view code) {
  return code.empty() ? "?" : Printable(code.substr(0, kShownErrorCode));
}

std::string RefusedText(std::string_view code, bool withMeaning) {
  // The empty check must come first, since code[0] needs a character.
  const std::string meaning = withMeaning && !code.empty() ? ErrorMeaning(code[0]) : std::string();
  return "refused (Error " + ShownErrorCode(code) + (meaning.empty() ? "" : ": " + meaning) + ")";
}

std::string CardWordsHelp() {
  std::string words;
  std::istringstream list(OutcomeWordList());
  for (std::string w; std::getline(list, w);)
    words += (words.empty() ? "" : " | ") + (w == "refused" ? std::string("refused (Error N)") : w);
  // Folded at the bars, as the help's other paragraphs are.
  std::string out = "A card's line ends with one of: ", line;
  std::istringstream parts(words);
  std::string folded;
  std::size_t width = out.size();
  for (std::string part; std::getline(parts, part, '|');) {
    std::string piece = part;
    while (!piece.empty() && piece.front() == ' ') piece.erase(0, 1);
    while (!piece.empty() && piece.back() == ' ') piece.pop_back();
    const std::string sep = folded.empty() ? "" : " | ";
    // A piece is not split: at width 70, a separator and a 10-character piece would reach 83, so
    // the bar ends the old line and width restarts at 10.
    if (width + sep.size() + piece.size() > 79) {
      folded += " |\n";
      width = 0;
      folded += piece;
      width += piece.size();
    } else {
      folded += sep + piece;
      width += sep.size() + piece.size();
    }
  }
  return out + folded + ".\nA refusal says what the card's Error code means where that is known: refused\n"
                        "(Error 1: packet format), refused (Error 2: account or password). A card the\n"
                        "system will not send to ends at once, without a wait.";
}

std::string RefusalLine(const Refusal& r) {
  std::string text = r.text;
  // Must precede Printable, which escapes control bytes.
  for (char& c : text)
    if (c == '\n') c = ' ';
  return r.title + ": " + Printable(text);
}

}  // namespace corvane::cli
