// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Outcomes.h"

#include "cli/Output.h"

namespace corvane::cli {

namespace {
constexpr const char* kNoResponseWarning = "Warning: No response from the SNMP/Web device.";
}

const char* const kFailureWordsHelp =
    "A refusal says what the card's Error code means where that is known:\n"
    "refused (Error 1: packet format), refused (Error 2: account or password). A\n"
    "card the system will not send to ends at once, without a wait: network\n"
    "unreachable | no route to host | sending not permitted.";

void Said::To(std::ostream& err, const std::string& invocation) const {
  if (!window.empty()) err << window << "\n";
  if (!own.empty()) err << invocation << ": " << own << "\n";
}

std::string ShownErrorCode(std::string_view code) {
  return code.empty() ? "?" : Printable(code.substr(0, kShownErrorCode));
}

std::string ErrorText(std::string_view code) {
  switch (code.empty() ? '\0' : code[0]) {
    case '1': return "Error: Packet format mismatched.";
    case '2': return "Error: Account or Password mismatched.";
    default: return "Error: the card answered \"Error\" " + ShownErrorCode(code);
  }
}

std::string ErrorMeaning(char code) {
  switch (code) {
    case '1': return "packet format";
    case '2': return "account or password";
    default: return {};
  }
}

std::string RefusedText(std::string_view code, bool withMeaning) {
  const std::string meaning = withMeaning && !code.empty() ? ErrorMeaning(code[0]) : std::string();
  return "refused (Error " + ShownErrorCode(code) + (meaning.empty() ? "" : ": " + meaning) + ")";
}

CardOutcome UnsentOutcome(SendError why) {
  switch (why) {
    case SendError::NetworkUnreachable: return CardOutcome::NetworkUnreachable;
    case SendError::HostUnreachable: return CardOutcome::NoRoute;
    case SendError::NotPermitted: return CardOutcome::NotPermitted;
    case SendError::None:
    case SendError::Other: break;
  }
  return CardOutcome::NoResponse;  // never asked: only the three above end a card at once
}

namespace {
std::string NotSentText(SendError why) {
  const std::string text = "the request could not be sent to the card";
  return Unreachable(why) ? text + ": " + OutcomeWord(UnsentOutcome(why)) : text;
}
}  // namespace

Said Tell(const ConfigurationOutcome& o) {
  using R = ConfigurationOutcome;
  switch (o.result) {
    case R::NotSent: return {{}, NotSentText(o.unsent), ExitStatus::Failed};
    case R::NoReply: return {{}, "the card did not answer", ExitStatus::Failed};
    case R::Refused: return {ErrorText(o.codeText), "the card refused", ExitStatus::Failed};
    case R::Cancelled: return {{}, {}, ExitStatus::Done};
    case R::Unsendable: return {{}, "the values were refused; nothing was sent", ExitStatus::BadArguments};
    case R::ResetSent: return {"Information: Please wait while the SNMP card is resetting.", {}, ExitStatus::Done};
    case R::Written: return {"Information: Update successful.", {}, ExitStatus::Done};
    case R::WriteUnanswered: return {kNoResponseWarning, "the card did not confirm the write", ExitStatus::Failed};
  }
  return {{}, {}, ExitStatus::Failed};
}

Said Tell(const UsmOutcome& o) {
  using R = UsmOutcome;
  switch (o.result) {
    case R::NotSent: return {{}, NotSentText(o.unsent), ExitStatus::Failed};
    case R::NoReply: return {{}, "no SNMPv3 table from the card", ExitStatus::Failed};
    case R::Refused: return {ErrorText(o.codeText), "no SNMPv3 table from the card", ExitStatus::Failed};
    case R::Cancelled: return {{}, {}, ExitStatus::Done};
    case R::Unsendable:
      return {{}, "the change would not fit one datagram; nothing was written", ExitStatus::BadArguments};
    case R::ResetSent: return {{}, {}, ExitStatus::Done};
    case R::Written: return {"Information: Update SNMPv3 USM successfully.", {}, ExitStatus::Done};
    case R::WriteUnanswered: return {kNoResponseWarning, "the card did not confirm the write", ExitStatus::Failed};
  }
  return {{}, {}, ExitStatus::Failed};
}

std::string RefusalLine(const Refusal& r) {
  std::string text = r.text;
  for (char& c : text)
    if (c == '\n') c = ' ';
  return r.title + ": " + Printable(text);
}

}  // namespace corvane::cli
