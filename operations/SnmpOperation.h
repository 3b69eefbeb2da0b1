// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The SNMPv3 operation: the SNMPv3 request for the card, the reply into the
// user table, the editor's decision, then SetSNMPv3 (waited for, its first
// "OK" taken once) or ResetSNMPv3 (not answered). Writes go out twice: by
// the classful rule, then straight to the card.
//
// The editor is a port: the window answers it with its SNMPv3 dialog, above
// the open Configuration dialog, on the controller's next tick; the command
// line with its arguments. A reply counts only while its exchange is open:
// the table never changes under the open dialog, and a write's second "OK"
// is not a second success.
#include <optional>
#include <string>

#include "operations/CardTarget.h"
#include "operations/Exchanges.h"
#include "operations/ProtocolEndpoint.h"
#include "wire/Usm.h"

namespace corvane {

inline constexpr int kUsmReadTicks = 5;   // the SNMPv3 request's wait
inline constexpr int kUsmWriteTicks = 5;  // SetSNMPv3's wait

struct UsmEdit {
  enum Kind { Cancel, User, Context, Reset };
  Kind kind = Cancel;
  UsmTable table;  // User, Context: the table as chosen (see UsmChoice.h)
};

class IUsmEditor {
 public:
  virtual ~IUsmEditor() = default;
  virtual UsmEdit EditUsm(const UsmTable& read) = 0;
};

struct UsmOutcome {
  enum Result {
    NotSent,
    NoReply,
    Refused,
    Cancelled,
    Unsendable,
    ResetSent,
    Written,
    WriteUnanswered,
    SharedAddress,  // more than one card answered the read: nothing was written
  };
  Result result = NotSent;
  char code = 0;  // Refused: the error code's first byte (0: none)
  // NotSent: why the system would not send the request (Other for no card).
  // A SetSNMPv3 that has no route either way ends NotSent at once, after its
  // wait was announced.
  SendError unsent = SendError::None;
  std::string codeText{};  // Refused: the error code as the card sent it (ReadErrorCode)
  // NoReply: the card did answer, but with a table that could not be read.
  bool unreadable = false;
};

class SnmpOperation {
 public:
  class Host {
   public:
    virtual ~Host() = default;
    virtual void UsmWaiting(bool write) = 0;
    // The table is in: call Edit() (the window: on its next tick).
    virtual void TableRead() = 0;
    // SetSNMPv3 answered with another word than "OK"; the wait goes on.
    virtual void UsmAnswered(const std::string& word) = 0;
    virtual void Ended(const UsmOutcome& outcome) = 0;
  };

  SnmpOperation(Exchanges& exchanges, IRequestSender& sender, IUsmEditor& editor, Host& host, ErrorReplies errors)
      : exchanges_(exchanges), sender_(sender), editor_(editor), host_(host), errors_(errors) {}
  ~SnmpOperation();

  bool Start(CardSource card);
  void Edit();
  void Abandon();
  // As ConfigurationOperation's: a read that went to the limited broadcast
  // without a MAC is held `units` for another card's answer.
  void ListenForSharers(std::int64_t units) { listen_ = units; }

  const UsmTable& Table() const { return table_; }
  bool Editing() const { return editing_; }
  bool Reading() const { return reading_; }
  bool Writing() const { return exchange_.has_value() && !reading_; }
  // Requests told again for want of an answer (the owner's schedule), since
  // the operation was made; a write sent twice counts once.
  int Resends() const { return resends_; }

 private:
  bool OnReply(ReplyCommand command, FieldReader& fields);
  // None when either send left, else why the straight one did not.
  SendError SendTwice(const std::string& encoded, const std::string& address);
  void End(UsmOutcome outcome);
  void CloseExchange();
  bool ListenForOthers();

  Exchanges& exchanges_;
  IRequestSender& sender_;
  IUsmEditor& editor_;
  Host& host_;
  ErrorReplies errors_;
  CardSource card_;
  UsmTable table_;
  std::optional<Exchanges::Id> exchange_;
  bool reading_ = false, editing_ = false;
  bool unreadable_ = false;  // a reply to the request under way could not be read
  std::int64_t listen_ = 0;
  int resends_ = 0;
};

}  // namespace corvane
