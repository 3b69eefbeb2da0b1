// SPDX-License-Identifier: GPL-3.0-or-later
#include "fleet/UsmJob.h"

namespace corvane {

// Runs one card's turn over its SNMPv3 table: read, decide, write, and read back where the change
// can be seen. Start opens the operation, TableRead asks it for an edit, and EditUsm either ends
// the turn or returns the change to send. A write that went through comes back to Ended, which
// starts the same operation a second time when the job has a shows test; EditUsm then judges that
// second table. The flags writing_ and readingBack_ tell these phases apart, and every path
// finishes through End, which reports once.
class UsmJob::CardTurn : public ICardTurn, private SnmpOperation::Host, private IUsmEditor {
 public:
  CardTurn(UsmJob& job, const FleetCard& card, IFleetJob::Ended ended)
      : job_(job),
        card_(card),
        ended_(std::move(ended)),
        operation_(job.network_.exchanges, job.network_.endpoint, *this, *this, ErrorReplies::EndTheExchange) {
    operation_.ListenForSharers(job.network_.sharerListenMs);
  }
  ~CardTurn() override { *alive_ = false; }

  void Start() override {
    std::string error;
    const auto access = AccessOf(card_, job_.work_.password, error);
    if (!access) {
      result_.notes.push_back(error);
      return End(CardOutcome::NotReached);
    }
    access_ = *access;
    operation_.Start(FixedCard(access_));
  }
  // A turn that only reads is left to finish, as is one whose change has been handed over, so that
  // its result is still reported.
  void Stop() override {
    stopping_ = true;
    if (job_.work_.edit && !writing_) End(CardOutcome::NotReached);
  }
  void Cut() override { Stop(); }

 private:
  void End(CardOutcome outcome) {
    if (done_) return;
    done_ = true;
    result_.outcome = outcome;
    // Taken after any replacement of result_, as for a shared address, and before the operation is
    // abandoned.
    result_.resends = operation_.Resends();
    operation_.Abandon();
    ended_(std::move(result_));
  }

  void UsmWaiting(bool) override {}
  void TableRead() override {
    // Posted so that Edit runs after the operation has returned from this callback. The turn may
    // end or be destroyed in between, hence both tests.
    job_.network_.loop.Post([this, alive = alive_] {
      if (*alive && !done_) operation_.Edit();
    });
  }
  void UsmAnswered(const std::string& word) override {
    result_.answer = word;
    End(CardOutcome::Refused);
  }
  void Ended(const UsmOutcome& o) override {
    switch (o.result) {
      case UsmOutcome::Refused:
        result_.code = o.code;
        result_.codeText = o.codeText;
        return End(CardOutcome::Refused);
      case UsmOutcome::Written:
        // Without a shows test the table cannot prove the change, so the turn ends as Written,
        // unverified.
        if (!job_.work_.shows) return End(CardOutcome::Written);
        readingBack_ = true;
        job_.network_.loop.Post([this, alive = alive_] {
          if (*alive && !done_) operation_.Start(FixedCard(access_));
        });
        return;
      case UsmOutcome::Cancelled: return;  // the editor ended the turn already
      case UsmOutcome::ResetSent: return End(CardOutcome::Done);
      case UsmOutcome::Unsendable:
        result_.notes.push_back("not changed: the change would not fit one datagram");
        return End(CardOutcome::NotReached);
      case UsmOutcome::NotSent: return End(UnsentOutcome(o.unsent));
      case UsmOutcome::NoReply: return End(o.unreadable ? CardOutcome::UnreadableReply : CardOutcome::NoResponse);
      case UsmOutcome::SharedAddress:
        result_ = SharedAddressResult(card_.address);
        return End(CardOutcome::NotReached);
      default: return End(CardOutcome::NoResponse);
    }
  }
  UsmEdit EditUsm(const UsmTable& read) override {
    result_.table = read;
    const UsmWork& w = job_.work_;
    if (readingBack_) {
      if (w.shows(read)) {
        End(CardOutcome::Verified);
      } else {
        if (w.readBack) result_.notes.push_back("reads back " + w.readBack(read));
        End(CardOutcome::ReadBackDiffers);
      }
      // End has abandoned the operation by now; the empty edit merely satisfies the return type.
      return {};
    }
    if (!w.edit) {
      End(CardOutcome::Read);
      return {};
    }
    if (stopping_) {
      End(CardOutcome::NotReached);
      return {};
    }
    // The decision is either a text saying why this card is not changed or an edit, where Cancel
    // means the table already holds what is wanted.
    auto decided = w.edit(read);
    if (const auto* why = std::get_if<std::string>(&decided)) {
      result_.notes.push_back("not changed: " + *why);
      End(CardOutcome::NotReached);
      return {};
    }
    UsmEdit edit = std::get<UsmEdit>(decided);
    if (edit.kind == UsmEdit::Cancel) {
      End(CardOutcome::Unchanged);
      return {};
    }
    // From here a Stop no longer ends the turn, and the flag stays set through the reading back.
    writing_ = true;
    return edit;
  }

  UsmJob& job_;
  FleetCard card_;
  IFleetJob::Ended ended_;
  SnmpOperation operation_;
  CardAccess access_;
  CardResult result_;
  bool readingBack_ = false, writing_ = false, stopping_ = false, done_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

std::unique_ptr<ICardTurn> UsmJob::Turn(std::size_t, const FleetCard& card, Ended ended) {
  return std::make_unique<CardTurn>(*this, card, std::move(ended));
}

}  // namespace corvane
