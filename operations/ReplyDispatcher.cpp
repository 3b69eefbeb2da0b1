/*
 * Decodes a datagram, checks its sender against the awaited addresses and passes its fields to the
 * one handler for its command. ExpectFrom, Forget and ExpectFromAny maintain what Expects
 * consults.
 */
#include "operations/ReplyDispatcher.h"

namespace corvane {

// With no peer recorded and no accept function set, no sender is expected.
bool ReplyDispatcher::Expects(std::uint32_t ip) const {
  for (const auto& [peer, expected] : peers_)
    if (expected == ip) return true;
  return accept_ && accept_(ip);
}

std::optional<ReplyCommand> ReplyDispatcher::Dispatch(const char* encoded, std::size_t length,
                                                      std::uint32_t senderIp) {
  const auto reply = DecodeReply(encoded, length, text_);
  if (!reply) return std::nullopt;
  const ReplyCommand cmd = reply->command;
  // Checked before any handler runs, so an "Error" from a card nobody is waiting for cannot end
  // another card's operation.
  if (cmd != ReplyCommand::Discover && !Expects(senderIp)) return std::nullopt;
  FieldReader reader(reply->fields);
  switch (cmd) {
    case ReplyCommand::Discover: handlers_.OnDiscoverReply(reader, senderIp); break;
    case ReplyCommand::Configure: handlers_.OnConfigureReply(reader, senderIp); break;
    case ReplyCommand::SetConfigure: handlers_.OnSetConfigureReply(reader, senderIp); break;
    case ReplyCommand::Upgrade: handlers_.OnUpgradeReply(reader, senderIp); break;
    case ReplyCommand::SNMPv3: handlers_.OnUsmReply(reader, senderIp); break;
    case ReplyCommand::SetSNMPv3: handlers_.OnSetUsmReply(reader, senderIp); break;
    case ReplyCommand::Error: handlers_.OnErrorReply(reader, senderIp); break;
  }
  return cmd;
}

}  // namespace corvane
