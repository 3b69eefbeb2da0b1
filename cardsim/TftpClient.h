// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A card's side of a file fetch: TFTP read requests in octet mode, lock-step,
// from the card's own address; with faults on demand.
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

 private:
  void OnReadable();
  void SendAck(int block);
  void SendRrq();
  void Finish(bool complete, const std::string& error);

  IEventLoop& loop_;
  UdpSocket socket_;
  std::uint32_t cardIp_, serverIp_;
  std::uint16_t serverPort_;
  std::string name_;
  TftpFaults faults_;
  std::function<void(const FetchResult&)> done_;
  IEventLoop::Handle watch_ = 0, timer_ = 0;
  int expected_ = 1;
  int dataSeen_ = 0;
  bool repeated_ = false, finished_ = false;
  std::int64_t lastHeard_ = 0;
  FetchResult result_;
};

}  // namespace corvane::sim
