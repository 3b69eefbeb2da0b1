// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The configuration operation: Configure for the card, the reply into the
// record, the editor's decision, then SetConfigure (waited for) or Reset.
//
// The editor is a port: the window answers it with its Configuration
// dialog on the controller's next tick, the command line with its
// FIELD=VALUE arguments at once. A Configure reply counts only while its
// exchange is open, so a second reply can neither start a second edit nor
// change the record under an open dialog.
#include <cstdint>
#include <optional>
#include <string>

#include "operations/CardTarget.h"
#include "operations/Exchanges.h"
#include "operations/ProtocolEndpoint.h"
#include "wire/DeviceConfig.h"

namespace corvane {

inline constexpr int kConfigureTicks = 3;
inline constexpr int kSetConfigureTicks = 10;

struct ConfigurationEdit {
  enum Kind { Cancel, Write, Reset };
  Kind kind = Cancel;
  DeviceConfig record;  // Write: what goes out
};

class IConfigurationEditor {
 public:
  virtual ~IConfigurationEditor() = default;
  // The card's configuration as read: what to do with it.
  virtual ConfigurationEdit EditConfiguration(const DeviceConfig& read) = 0;
};

struct ConfigurationOutcome {
  enum Result {
    NotSent,          // no card, or the request could not be sent (unsent tells why)
    NoReply,          // Configure went unanswered
    Refused,          // the card answered "Error" (code)
    Cancelled,        // the editor sent nothing
    Unsendable,       // the record would not go out as one SetConfigure
    ResetSent,        // Reset went out; the card does not answer it
    Written,          // SetConfigure answered "OK"
    WriteUnanswered,  // SetConfigure went unanswered
    SharedAddress,    // more than one card answered the read: nothing was written
  };
  Result result = NotSent;
  char code = 0;  // Refused: the error code's first byte (0: none)
  // NotSent: why the system would not send the request (Other for no card).
  // A SetConfigure the system has no route for ends NotSent at once, after
  // its wait was announced: the window's countdown then goes on as it would
  // for a card that stays silent.
  SendError unsent = SendError::None;
  std::string codeText{};  // Refused: the error code as the card sent it (ReadErrorCode)
  // NoReply: the card did answer, but with a reply that could not be read.
  bool unreadable = false;
};

class ConfigurationOperation {
 public:
  class Host {
   public:
    virtual ~Host() = default;
    // Configure or SetConfigure went out and its wait began.
    virtual void ConfigurationWaiting(bool write) = 0;
    // The record is in: call Edit() (the window: on its next tick).
    virtual void ConfigurationRead() = 0;
    // SetConfigure answered with another word than "OK"; the wait goes on.
    virtual void ConfigurationAnswered(const std::string& word) = 0;
    virtual void Ended(const ConfigurationOutcome& outcome) = 0;
  };

  ConfigurationOperation(Exchanges& exchanges, IRequestSender& sender, IConfigurationEditor& editor, Host& host,
                         ErrorReplies errors)
      : exchanges_(exchanges), sender_(sender), editor_(editor), host_(host), errors_(errors) {}
  ~ConfigurationOperation();

  // Sends Configure; false (after Ended(NotSent)) when nothing went out.
  bool Start(CardSource card);
  // Asks the editor and sends what it decided.
  void Edit();
  // Forgets the card's exchanges; nothing more is reported.
  void Abandon();
  // The command line's: a read sent to the limited broadcast without a MAC
  // reaches every card of its address. Its reply is then held `units` (the
  // owner's) while another card may answer too; one that does ends the
  // operation SharedAddress before anything is written. 0: taken at once.
  void ListenForSharers(std::int64_t units) { listen_ = units; }

  const DeviceConfig& Record() const { return record_; }
  bool Editing() const { return editing_; }
  // Requests told again for want of an answer (the owner's schedule), since
  // the operation was made.
  int Resends() const { return resends_; }
  // The card as its requests name it now; nothing once it is gone.
  std::optional<CardAccess> Card() const { return card_ ? card_() : std::nullopt; }

 private:
  void End(ConfigurationOutcome outcome);
  bool OnConfigure(ReplyCommand command, FieldReader& fields);
  bool OnSetConfigure(ReplyCommand command, FieldReader& fields);
  void CloseExchange();
  bool ListenForOthers();

  Exchanges& exchanges_;
  IRequestSender& sender_;
  IConfigurationEditor& editor_;
  Host& host_;
  ErrorReplies errors_;
  CardSource card_;
  DeviceConfig record_;
  std::optional<Exchanges::Id> exchange_;
  bool editing_ = false;
  bool unreadable_ = false;  // a reply to the Configure under way could not be read
  std::int64_t listen_ = 0;
  int resends_ = 0;
};

}  // namespace corvane
