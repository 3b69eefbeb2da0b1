// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/ConfigurationOperation.h"

namespace corvane {

ConfigurationOperation::~ConfigurationOperation() { CloseExchange(); }

void ConfigurationOperation::CloseExchange() {
  if (exchange_) exchanges_.Close(*exchange_);
  exchange_.reset();
}

void ConfigurationOperation::Abandon() {
  CloseExchange();
  card_ = nullptr;
}

// Closes the wait before the host hears of the end, so a host that starts again from Ended finds
// no exchange left open.
void ConfigurationOperation::End(ConfigurationOutcome outcome) {
  CloseExchange();
  host_.Ended(outcome);
}

bool ConfigurationOperation::Start(CardSource card) {
  CloseExchange();
  card_ = std::move(card);
  const auto access = Card();
  const auto ip = access ? CardAddress(access->address) : std::nullopt;
  const std::string encoded = access ? CardRequest("Configure", *access).Encode() : std::string();
  const SendError sent = ip && !encoded.empty() ? sender_.SendToDevice(encoded, access->address) : SendError::Other;
  if (sent != SendError::None) {
    End({ConfigurationOutcome::NotSent, 0, sent});
    return false;
  }
  exchange_ = exchanges_.Open(
      {*ip}, {ReplyCommand::Configure}, kConfigureTicks,
      [this](ReplyCommand command, FieldReader& fields, std::uint32_t) { return OnConfigure(command, fields); },
      [this] {
        exchange_.reset();
        ConfigurationOutcome o{ConfigurationOutcome::NoReply};
        o.unreadable = unreadable_;
        End(o);
      },
      [this, encoded, address = access->address] {
        ++resends_;
        sender_.SendToDevice(encoded, address);
      });
  unreadable_ = false;
  host_.ConfigurationWaiting(false);
  return true;
}

namespace {
// Every code ends the exchange at once, an empty one too: no other answer
// follows an "Error".
ConfigurationOutcome RefusedBy(FieldReader& fields) {
  ConfigurationOutcome o{ConfigurationOutcome::Refused};
  o.codeText = ReadErrorCode(fields);
  o.code = o.codeText.empty() ? 0 : o.codeText[0];
  return o;
}
}  // namespace

bool ConfigurationOperation::OnConfigure(ReplyCommand command, FieldReader& fields) {
  if (command == ReplyCommand::Error) {
    if (errors_ == ErrorReplies::ToController) return false;
    exchange_.reset();
    host_.Ended(RefusedBy(fields));
    return true;
  }
  DeviceConfig read = record_;
  if (!ReadConfigureReply(fields, read)) {  // dropped whole; the wait goes on
    unreadable_ = true;
    return false;
  }
  record_ = std::move(read);
  exchange_.reset();
  if (!ListenForOthers()) host_.ConfigurationRead();
  return true;
}

bool ConfigurationOperation::ListenForOthers() {
  const auto card = Card();
  const auto ip = card ? CardAddress(card->address) : std::nullopt;
  if (listen_ <= 0 || !ip || !card->mac.empty() || !sender_.Broadcasts(card->address)) return false;
  // The card that answered answers once: any further reply from its address
  // (a Configure, or an "Error" for another password) is another card's.
  exchange_ = exchanges_.OpenUntil(
      {*ip}, {ReplyCommand::Configure}, exchanges_.Now() + listen_,
      [this](ReplyCommand, FieldReader&, std::uint32_t) {
        exchange_.reset();
        host_.Ended({ConfigurationOutcome::SharedAddress});
        return true;
      },
      [this] {
        exchange_.reset();
        host_.ConfigurationRead();
      });
  return true;
}

void ConfigurationOperation::Edit() {
  editing_ = true;
  const ConfigurationEdit edit = editor_.EditConfiguration(record_);
  editing_ = false;
  if (edit.kind == ConfigurationEdit::Cancel) return End({ConfigurationOutcome::Cancelled});
  // Rows may have come and gone while the editor had the record.
  const auto card = Card();
  const auto ip = card ? CardAddress(card->address) : std::nullopt;
  if (!ip) return End({ConfigurationOutcome::NotSent, 0, SendError::Other});
  if (edit.kind == ConfigurationEdit::Reset) {
    const std::string encoded = CardRequest("Reset", *card).Encode();
    if (!encoded.empty()) sender_.SendToDevice(encoded, card->address);
    return End({ConfigurationOutcome::ResetSent});
  }
  record_ = edit.record;
  const BuiltRequest request = BuildSetConfigure(*card, record_);
  // Never sent shifted or cut.
  if (request.result != BuildResult::Ok) return End({ConfigurationOutcome::Unsendable});
  const SendError sent = sender_.SendToDevice(request.encoded, card->address);
  // A card that applies its new address at once answers from it.
  std::vector<std::uint32_t> peers = {*ip};
  if (const std::uint32_t to = ToHostOrder(record_.ipAddress); to != 0 && to != *ip) peers.push_back(to);
  exchange_ = exchanges_.Open(
      peers, {ReplyCommand::SetConfigure}, kSetConfigureTicks,
      [this](ReplyCommand command, FieldReader& fields, std::uint32_t) { return OnSetConfigure(command, fields); },
      [this] {
        exchange_.reset();
        End({ConfigurationOutcome::WriteUnanswered});
      },
      [this, encoded = request.encoded, address = card->address] {
        ++resends_;
        sender_.SendToDevice(encoded, address);
      });
  host_.ConfigurationWaiting(true);
  if (Unreachable(sent)) End({ConfigurationOutcome::NotSent, 0, sent});
}

bool ConfigurationOperation::OnSetConfigure(ReplyCommand command, FieldReader& fields) {
  if (command == ReplyCommand::Error) {
    if (errors_ == ErrorReplies::ToController) return false;
    exchange_.reset();
    host_.Ended(RefusedBy(fields));
    return true;
  }
  std::string_view word;
  if (!fields.Next(word)) return false;
  if (word != "OK") {
    host_.ConfigurationAnswered(std::string(word));
    return false;
  }
  exchange_.reset();
  host_.Ended({ConfigurationOutcome::Written});
  return true;
}

}  // namespace corvane
