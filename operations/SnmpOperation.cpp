// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/SnmpOperation.h"

namespace corvane {

// The exchange's callbacks hold this object's pointer, so an open one must not outlive it.
SnmpOperation::~SnmpOperation() { CloseExchange(); }

// Harmless with no exchange open. Callbacks whose exchange is finishing reset exchange_ first, so
// that Close is not called on it from here.
void SnmpOperation::CloseExchange() {
  if (exchange_) exchanges_.Close(*exchange_);
  exchange_.reset();
  reading_ = false;
}

// Ends the operation without telling the host: unlike End, no outcome is reported.
void SnmpOperation::Abandon() {
  CloseExchange();
  card_ = nullptr;
}

// The exchange is closed before the host hears of it, so a host that starts again from Ended does
// not have its new exchange closed here.
void SnmpOperation::End(UsmOutcome outcome) {
  CloseExchange();
  host_.Ended(outcome);
}

bool SnmpOperation::Start(CardSource card) {
  CloseExchange();
  card_ = std::move(card);
  const auto access = card_ ? card_() : std::nullopt;
  const auto ip = access ? CardAddress(access->address) : std::nullopt;
  const std::string encoded = access ? CardRequest("SNMPv3", *access).Encode() : std::string();
  // A missing card, an address that gives no IP and a request that encodes to nothing all end as
  // NotSent with SendError::Other, and no exchange is opened.
  const SendError sent = ip && !encoded.empty() ? sender_.SendToDevice(encoded, access->address) : SendError::Other;
  if (sent != SendError::None) {
    End({UsmOutcome::NotSent, 0, sent});
    return false;
  }
  // Tells OnReply to take the next reply as the user table; when false, a reply is the answer to a
  // write.
  reading_ = true;
  exchange_ = exchanges_.Open(
      {*ip}, {ReplyCommand::SNMPv3}, kUsmReadTicks,
      [this](ReplyCommand command, FieldReader& fields, std::uint32_t) { return OnReply(command, fields); },
      [this] {
        exchange_.reset();
        UsmOutcome o{UsmOutcome::NoReply};
        // Lets the host tell a card that answered with something unparseable from one that stayed
        // silent.
        o.unreadable = unreadable_;
        End(o);
      },
      [this, encoded, address = access->address] {
        // The request and address are captured by copy because Start has long returned when a
        // resend is due. A failed resend is ignored; the wait simply runs on.
        ++resends_;
        sender_.SendToDevice(encoded, address);
      });
  unreadable_ = false;
  host_.UsmWaiting(false);
  return true;
}

// True means the reply finished this exchange, and exchange_ has been reset or replaced by then;
// false leaves the wait running.
bool SnmpOperation::OnReply(ReplyCommand command, FieldReader& fields) {
  if (command == ReplyCommand::Error) {
    if (errors_ == ErrorReplies::ToController) return false;
    // Every code ends the exchange at once, an empty one too.
    UsmOutcome refused{UsmOutcome::Refused};
    refused.codeText = ReadErrorCode(fields);
    refused.code = refused.codeText.empty() ? 0 : refused.codeText[0];
    exchange_.reset();
    reading_ = false;
    host_.Ended(refused);
    return true;
  }
  if (reading_) {
    // Parsing works on a copy, so a reply that fails halfway leaves table_ as it was.
    UsmTable read = table_;
    if (!ParseUsmReply(fields, read)) {  // dropped whole; the wait goes on
      unreadable_ = true;
      return false;
    }
    table_ = std::move(read);
    exchange_.reset();
    // While listening, reading_ stays true and TableRead is held back until the listening time has
    // passed.
    if (ListenForOthers()) return true;
    reading_ = false;
    host_.TableRead();
    return true;
  }
  std::string_view word;
  if (!fields.Next(word)) return false;
  // Another word is passed to the host but does not end the wait: a later "OK" still counts as
  // written, and without one the time-out reports WriteUnanswered.
  if (word != "OK") {
    host_.UsmAnswered(std::string(word));
    return false;
  }
  exchange_.reset();
  host_.Ended({UsmOutcome::Written});
  return true;
}

bool SnmpOperation::ListenForOthers() {
  const auto card = card_ ? card_() : std::nullopt;
  const auto ip = card ? CardAddress(card->address) : std::nullopt;
  // Listening makes sense only when several cards could have heard the request: it was broadcast
  // and named no MAC. Otherwise false lets the caller report the table at once.
  if (listen_ <= 0 || !ip || !card->mac.empty() || !sender_.Broadcasts(card->address)) return false;
  // Any further reply from the address (the table, or an "Error") is another card's.
  exchange_ = exchanges_.OpenUntil(
      {*ip}, {ReplyCommand::SNMPv3}, exchanges_.Now() + listen_,
      [this](ReplyCommand, FieldReader&, std::uint32_t) {
        exchange_.reset();
        reading_ = false;
        host_.Ended({UsmOutcome::SharedAddress});
        return true;
      },
      [this] {
        // Here running out of time is the good result: no second card answered, so the table read
        // belongs to one card.
        exchange_.reset();
        reading_ = false;
        host_.TableRead();
      });
  return true;
}

// Once by the classful rule (the card's address or the broadcast), once more
// straight to the card.
SendError SnmpOperation::SendTwice(const std::string& encoded, const std::string& address) {
  const SendError byRule = sender_.SendToDevice(encoded, address);
  const SendError straight = sender_.SendStraight(encoded, address);
  // One successful send is enough. If both fail, the error of the straight send is the one
  // returned.
  return byRule == SendError::None ? SendError::None : straight;
}

void SnmpOperation::Edit() {
  table_.usmResetRequested = false;
  editing_ = true;
  const UsmEdit edit = editor_.EditUsm(table_);
  editing_ = false;
  if (edit.kind == UsmEdit::Cancel) return End({UsmOutcome::Cancelled});
  // The edits are kept before anything is sent, so table_ holds them even if the write fails.
  table_ = edit.table;
  // The card is asked for again because the editor may have been open for a while since Start used
  // it.
  const auto card = card_ ? card_() : std::nullopt;
  const auto ip = card ? CardAddress(card->address) : std::nullopt;
  if (!ip) return End({UsmOutcome::NotSent, 0, SendError::Other});
  if (edit.kind == UsmEdit::Reset) {
    const std::string encoded = CardRequest("ResetSNMPv3", *card).Encode();
    // No exchange is opened for a reset, and the outcome is ResetSent whatever the sends returned.
    if (!encoded.empty()) SendTwice(encoded, card->address);
    return End({UsmOutcome::ResetSent});
  }
  RequestBuilder request = CardRequest("SetSNMPv3", *card);
  if (edit.kind == UsmEdit::Context) AppendUsmContext(request, table_);
  else AppendUsmUser(request, table_);
  if (request.Overflowed()) return End({UsmOutcome::Unsendable});
  const std::string encoded = request.Encode();
  exchange_ = exchanges_.Open(
      {*ip}, {ReplyCommand::SetSNMPv3}, kUsmWriteTicks,
      [this](ReplyCommand command, FieldReader& fields, std::uint32_t) { return OnReply(command, fields); },
      [this] {
        exchange_.reset();
        End({UsmOutcome::WriteUnanswered});
      },
      [this, encoded, address = card->address] {
        ++resends_;
        SendTwice(encoded, address);
      });
  host_.UsmWaiting(true);
  const SendError sent = SendTwice(encoded, card->address);
  // Only an unreachable destination ends the write at once. After other send errors the exchange
  // stays open, and a resend may still get through.
  if (Unreachable(sent)) End({UsmOutcome::NotSent, 0, sent});
}

}  // namespace corvane
