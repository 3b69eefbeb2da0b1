// SPDX-License-Identifier: GPL-3.0-or-later
// corvane-cardsim: plays any number of network cards from one description,
// so that every feature can be tried without hardware.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "cardsim/CardSim.h"
#include "cardsim/SampleImage.h"
#include "platform/PosixEventLoop.h"
#include "wire/Address.h"
#include "wire/FirmwareImage.h"

namespace {

// Turns the command line into one of two jobs: writing a sample firmware image, or playing the
// described cards until a signal, a time limit or the end of a requested fetch. main reads the
// option list before it opens anything, because the two jobs share the --version option and refuse
// each other's options. A simulation then parses the description, opens the log, builds the event
// loop and the simulator, loads the cards, starts listening and runs the loop. The exit status is
// 2 for bad options, a bad description or an unwritable log, and 1 when the image cannot be
// written or listening fails.
constexpr const char* kUsage = R"(Usage: corvane-cardsim --config FILE [OPTIONS]
       corvane-cardsim --write-image FILE --product P --version V [--size N]

Plays the cards of FILE (JSON) on the device protocol. Each card answers from
its own address, so the addresses must be this host's (in the test LAN they
are added to the card side's interface). Several cards may share an address,
as new cards at their factory address do, each with its own "mac" (two cards
with one address and one MAC are refused).

Which card takes a request: one sent to an address reaches the first card
described there (the PC's address resolution settles on one card); one sent
to the limited broadcast or a card's directed broadcast reaches every card,
and a card takes it only when the request names it: Discover names no card
and every card answers it; Configure, SetConfigure, Reset, SNMPv3, SetSNMPv3
and ResetSNMPv3 are taken when their address field is the card's address as
the window reads it (198.019.001.050 is 198.19.1.50) and their MAC field,
when not empty, is the card's MAC (letter case aside); an Upgrade sent to a
broadcast address names no card and is taken by none.

  --config FILE     the description: {"cards": [{"ip": ..., "mac", "version",
                    "model", "host", "prefix", "account", "password",
                    "faults": {...}, "afterFetch": {...}}],
                    "generate": [{"first": ip, "count": n,
                    "hostPrefix": ..., other card fields}]}
                    faults: silent, noHostField, dropEvery, delayMs, error,
                    malformed, neverFetch, loseOk, dropFirstCommand,
                    ignoreWrites, fetchName,
                    tftp: {dropEveryNthData,
                    stopAckAfter, duplicateAcks, repeatRrqAfter,
                    loseLastAck}
                    config: the card's system configuration, by the names
                    of the Configure reply's fields (systemContact,
                    hostName, ... dhcpv6Client): a number is the value
                    (the year in full), a text goes on the wire as it is;
                    defaults: the card's host, address and prefix, the
                    rest plain. "fields": 22, 23 or 28 (default 28) is
                    how many the reply carries; "answer": the word
                    SetConfigure is answered with (default "OK"; null:
                    no answer); a SetConfigure that gives the card a new
                    address moves it there: it answers from there at
                    once and only there from then on (that address must
                    be this host's too; "answerFromNewAddress": false
                    keeps the card at its old address instead).
                    SetConfigure is logged field by field and applied
                    (22, 23 or 28 fields, else "Error" 1); Reset brings
                    back the described configuration.
                    Unless given, a card's account is "admin" with the
                    password "lilacfox".
  --log FILE        write every request and fetch as JSON Lines (- for stdout)
  --bind ADDR       the address to listen on (default 0.0.0.0)
  --port N          the device protocol port (default 3456)
  --tftp-port N     the PC's TFTP port to fetch from (default 69)
  --seconds N       exit after N seconds (default: run until interrupted)
  --fetch IP:PORT/NAME
                    the first card fetches NAME from that TFTP server at
                    once (as after an Upgrade command) and the simulator
                    exits when the fetch has ended (a whole one 4 s later,
                    when its final block can no longer come again)
  --store DIR       keep every file fetched whole as DIR/<card address>/<name>
  --help            show this text
  --version         print the version and exit

  --write-image FILE
                    write a sample firmware image to FILE and exit: the
                    programs read it as a correct upgrade file of product
                    P (--product, 1 to 16 characters) and version V
                    (--version, 1 to 17 characters), both from space to
                    "y" of ASCII; --size N bytes (default 65536). Upgrade
                    cards whose "model" is P with it; "afterFetch":
                    {"version": "image"} makes them run V afterwards.

SNMPv3: a card's "snmp" object holds its user table: "engineId" (text,
default the card's address as 8 hex digits), "users" (up to 8 names),
"levels" (up to 8 numbers 0 to 3, two bits each in the reply), "context"
(default "public"; null: the SNMPv3 reply has no context field) and
"answer" (the word SetSNMPv3 is answered with, default "OK"; null: no
answer). SetSNMPv3 is read by position: the user form is three tab-ended
fields and exactly 34 bytes (a key, a tab, a key, a tab); anything else gets
"Error" 1. Each is logged as {"event": "setUsm", "form": "user", "index",
"name", "level", "authKey", "privKey"} with the keys in hex, or with "form":
"context" and "contextName", and applied to the table. ResetSNMPv3 brings
back the described table, is logged as {"event": "resetUsm"} and is not
answered.

Transfers: a card answers the Upgrade command (firmware form: account,
password, name, checksum; configuration form: account, password, name) with
"OK" and fetches the name by TFTP from the sender's port 69 (--tftp-port),
checking the firmware's CRC-32. Each command and each fetch is logged; a
fetch with its size, CRC-32, MD5 and where it was stored. Faults, for both
forms: "neverFetch": true answers "OK" and never fetches; "loseOk": true
fetches but its "OK" never arrives; "dropFirstCommand": true takes the first
Upgrade command as lost on the way (no answer, no fetch; logged as {"event":
"commandDropped", "card"}) and the next ones as usual; "fetchName": "x.bin"
fetches that name instead; "error": "2" answers "Error" 2 (any text, "" too); "tftp":
{"stopAckAfter": N} acknowledges no block after block N.

The fetch is lock-step in octet mode from the card's own address, as real
clients fetch: the server's port is taken from its first DATA (a server may
answer from a port of its own), the request or the last acknowledgement
goes again after a second of silence, the fetch is given up after 10 s of
silence, and for 4 s after the final acknowledgement a final block that
comes again is acknowledged again.

After a firmware image was fetched whole with the checksum the card was
told, the card's "afterFetch" object says what it does next: "version":
"image" answers Discover with the image's version from then on (the "Ver"
the image names; one that names none leaves the version alone), "keep" (the
default) keeps its own; "rebootMs": N answers nothing for N ms first, as
while it restarts; "gone": true never answers again. Logged as {"event":
"afterFetch", "card", "oldVersion", "version", "rebootMs", "gone"}.
)";

// Written by the signal handlers and read by the main loop; volatile sig_atomic_t is the type the
// language allows a handler to write for this.
volatile std::sig_atomic_t stop = 0;

// --write-image: the file written whole, then what the image reader sees in it.
int WriteImage(const std::string& path, const std::string& product, const std::string& version,
               const std::string& sizeText) {
  using namespace corvane;
  // An absent or empty --size keeps this default.
  std::size_t size = sim::kSampleImageSize;
  if (!sizeText.empty()) {
    // Nine digits are at most 999999999, which std::stoul takes without throwing. Any other text
    // becomes 0, which is below the header's 48 bytes, so SampleImage refuses it and its error
    // names the range: "64k" ends that way.
    const bool digits = sizeText.size() <= 9 && sizeText.find_first_not_of("0123456789") == std::string::npos;
    size = digits ? std::size_t(std::stoul(sizeText)) : 0;
  }
  // SampleImage refuses empty texts too, but could not say which options are missing.
  if (product.empty() || version.empty()) {
    std::cerr << "corvane-cardsim: --write-image needs --product and --version\n";
    return 2;
  }
  std::string error;
  // The image is built before the file is opened, so refused arguments leave an existing file at
  // that path untouched.
  const auto image = sim::SampleImage(product, version, size, error);
  if (!image) {
    std::cerr << "corvane-cardsim: --write-image: " << error << "\n";
    return 2;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image->data()), std::streamsize(image->size()));
  // Buffered bytes may reach the disk only at the close, so the stream is tested after it: a full
  // disk can first show here. The file must also be complete before it is read back below.
  out.close();
  if (!out) {
    std::cerr << "corvane-cardsim: cannot write " << path << "\n";
    return 1;
  }
  // Reads the file again from its path, so the line shows what the image reader finds in it and
  // not merely the arguments repeated.
  std::cout << path << ": " << ReadFirmwareImageInfo(path).text << ", " << image->size() << " bytes\n";
  return 0;
}

}  // namespace

// Its stages depend on their order: options, then description and log, then the simulator, then
// the loop. The returns before the loop write no summary.
int main(int argc, char** argv) {
  using namespace corvane;
  std::string config, logPath, bind = "0.0.0.0", fetch, store;
  int port = kDevicePort, tftpPort = kTftpPort, seconds = 0;
  // With --write-image, --version names the image's version.
  bool writing = false;
  // A separate pass, because --version may stand before --write-image on the command line and its
  // meaning must be known when the main pass reaches it.
  for (int i = 1; i < argc; ++i) writing = writing || std::string(argv[i]) == "--write-image";
  std::string imagePath, product, imageVersion, imageSize;
  bool simulating = false;  // an option of the simulation proper was given
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Moves the main pass's index on, so the value is not read as an option in its turn. The value
    // is taken as it stands, even one that starts with dashes. std::exit skips the destructors of
    // main's locals, which matters little here, as no log or socket is open yet.
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "corvane-cardsim: " << a << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    // Help ends the run as soon as it is reached: options before it have been checked, those after
    // it are not looked at.
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (a == "--version" && !writing) {
      std::cout << "corvane-cardsim " << CORVANE_VERSION << "\n";
      return 0;
    } else if (a == "--version") imageVersion = next();
    else if (a == "--write-image") imagePath = next();
    else if (a == "--product") product = next();
    else if (a == "--size") imageSize = next();
    else {
      // Set before the name is matched, so that a simulation option clashes with --write-image
      // even when its value equals the default.
      simulating = true;
      if (a == "--config") config = next();
      else if (a == "--log") logPath = next();
      else if (a == "--bind") bind = next();
      else if (a == "--port") port = std::atoi(next().c_str());
      else if (a == "--tftp-port") tftpPort = std::atoi(next().c_str());
      else if (a == "--seconds") seconds = std::atoi(next().c_str());
      else if (a == "--fetch") fetch = next();
      else if (a == "--store") store = next();
      else {
        std::cerr << "corvane-cardsim: unknown option " << a << " (see --help)\n";
        return 2;
      }
    }
  }
  if (writing) {
    if (simulating) {
      std::cerr << "corvane-cardsim: --write-image takes only --product, --version and --size\n";
      return 2;
    }
    // Its result is the exit status; no description, log or socket is involved.
    return WriteImage(imagePath, product, imageVersion, imageSize);
  }
  // The image's version needs no test here: without --write-image, --version has already printed
  // the program's version and ended the run.
  if (!product.empty() || !imageSize.empty()) {
    std::cerr << "corvane-cardsim: --product and --size go with --write-image\n";
    return 2;
  }
  if (config.empty()) {
    // The same text as --help, but on stderr and with status 2, since here it reports a mistake.
    std::cerr << kUsage;
    return 2;
  }
  // Declared outside the try block because the simulator loads it further down.
  nlohmann::json description;
  try {
    std::ifstream in(config);
    // A stream that fails to open does not throw by itself; throwing here gives a missing file and
    // a JSON syntax error the same message path.
    if (!in) throw std::runtime_error("cannot read " + config);
    description = nlohmann::json::parse(in);
  } catch (const std::exception& e) {
    std::cerr << "corvane-cardsim: " << e.what() << "\n";
    return 2;
  }
  // Stays null without --log. A named file is emptied when it is opened, even if the run then
  // fails on a bad description.
  std::FILE* log = nullptr;
  if (logPath == "-") log = stdout;
  else if (!logPath.empty() && !(log = std::fopen(logPath.c_str(), "w"))) {
    std::cerr << "corvane-cardsim: cannot write " << logPath << "\n";
    return 2;
  }
  // Declared before the simulator so that it is destroyed after it: a fetch client keeps a
  // reference to the loop and takes its watch and timer off it when it closes.
  PosixEventLoop loop;
  sim::Simulator simulator(loop, log);
  // With no --store the directory is empty, and fetched files are then logged but not kept.
  simulator.StoreFetchedFiles(store);
  std::string error;
  // Errors arrive in two ways: as a returned text for values out of range, and as an exception
  // when a JSON value has the wrong type. Both end in the same message.
  try {
    error = simulator.Load(description);
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (!error.empty()) {
    std::cerr << "corvane-cardsim: " << config << ": " << error << "\n";
    return 2;
  }
  IPv4Bytes b{};
  // The address is parsed first, so Open is not called with one that did not read. Either failure
  // gives this message and status 1.
  if (!ParseIPv4(bind, b) || !simulator.Open(std::uint16_t(port), ToHostOrder(b), std::uint16_t(tftpPort))) {
    std::cerr << "corvane-cardsim: cannot listen on " << bind << ":" << port << "\n";
    return 1;
  }
  // The handlers only set the flag; the loop sees it and leaves normally, so an interrupted run
  // still writes its summary and closes its log.
  std::signal(SIGINT, [](int) { stop = 1; });
  std::signal(SIGTERM, [](int) { stop = 1; });
  // Goes to stderr because stdout may be carrying the log (--log -), which has to stay JSON Lines.
  std::cerr << "corvane-cardsim: " << simulator.CardCount() << " cards on port " << port << "\n";
  // 0 means no time limit, which zero or negative seconds give as well. The product is made in 64
  // bits, so a large number of seconds does not overflow.
  const std::int64_t end = seconds > 0 ? loop.NowMs() + std::int64_t(seconds) * 1000 : 0;
  if (!fetch.empty()) {
    const auto colon = fetch.find(':'), slash = fetch.find('/');
    IPv4Bytes server{};
    if (colon == std::string::npos || slash == std::string::npos || slash < colon ||
        !ParseIPv4(fetch.substr(0, colon), server)) {
      std::cerr << "corvane-cardsim: --fetch wants IP:PORT/NAME\n";
      return 2;
    }
    // The port's text still has the slash and the name behind it; std::atoi stops at the slash.
    // This comes after Load, which supplies the card that fetches.
    simulator.FetchNow(ToHostOrder(server), std::uint16_t(std::atoi(fetch.substr(colon + 1).c_str())),
                       fetch.substr(slash + 1));
  }
  // The flag and the time limit are looked at only between two turns of the event loop, so the
  // exit can come slightly after either.
  while (!stop && (end == 0 || loop.NowMs() < end)) {
    loop.RunOnce(200);
    // Applies only with --fetch; without that condition an ordinary simulation would end after its
    // first turn, as no card is fetching yet.
    if (!fetch.empty() && !simulator.Fetching()) break;
  }
  // Must come before the log is closed.
  simulator.LogSummary();
  // stdout was not opened here, so it is left for the runtime to flush at exit.
  if (log && log != stdout) std::fclose(log);
  return 0;
}
