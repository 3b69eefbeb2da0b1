// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A card's side of a file fetch: TFTP read requests in octet mode, lock-step,
// from the card's own address, as real clients do it: the server's port is
// taken from its first DATA (a server may answer from a port of its own),
// the request or the last acknowledgement goes again after a second of
// silence, and after the final acknowledgement the client stays a while to
// acknowledge the final block again should it come again. With faults on
// demand.
#include <functional>
#include <memory>
#include <string>

#include "platform/EventLoop.h"
#include "platform/UdpSocket.h"
#include "platform/Wire.h"

namespace corvane::sim {

struct TftpFaults {
  int dropEveryNthData = 0;  // ignore every n-th DATA received
  int stopAckAfter = 0;      // acknowledge no block after this one
  bool duplicateAcks = false;
  int repeatRrqAfter = 0;    // ask for the file again after acknowledging this block
  bool loseLastAck = false;  // the final block's acknowledgement never reaches the server
};

struct FetchResult {
  bool complete = false;
  std::string content;
  std::string error;  // why it ended without the file
};

class TftpClient {
 public:
  TftpClient(IEventLoop& loop, std::uint32_t cardIp, std::uint32_t serverIp, std::uint16_t serverPort,
             std::string name, TftpFaults faults, std::function<void(const FetchResult&)> done);
  ~TftpClient();
  bool Start();
  // The fetch has ended and the client no longer waits for a repeated final block.
  bool Over() const { return over_; }

 private:
  void OnReadable();
  void OnTimer();
  void SendAck(int block);
  void SendRrq();
  void Send(const char* data, std::size_t length);
  void Finish(bool complete, const std::string& error);
  void Close();

  IEventLoop& loop_;
  UdpSocket socket_;
  std::uint32_t cardIp_, serverIp_;
  std::uint16_t serverPort_;  // where requests go
  std::uint16_t transferPort_ = 0;  // the server's port for this transfer, from its first DATA; 0: none yet
  std::string name_;
  TftpFaults faults_;
  std::function<void(const FetchResult&)> done_;
  IEventLoop::Handle watch_ = 0, timer_ = 0;
  int expected_ = 1;
  int lastAcked_ = 0;  // 0: none yet
  int dataSeen_ = 0;
  bool repeated_ = false, finished_ = false, over_ = false;
  std::int64_t lastHeard_ = 0, lastSent_ = 0, finishedAt_ = 0;
  FetchResult result_;
};

}  // namespace corvane::sim
