// The serial downloader's protocol against a simulated bootloader: over a
// fake line with a virtual clock (for the modem lines and time-outs) and over
// a pseudo-terminal pair (for the bytes as a real port carries them).
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "Editor_NEW/bootloader_protocol.h"
#include "Editor_NEW/hex_records.h"

namespace twv::download {
namespace {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------
// Test HEX files

std::string Record(int address, int type, const Bytes& data) {
  // The length byte counts only the data, so the address, type and checksum bytes are left out of
  // it. The address is a byte address, high byte first.
  Bytes b = {static_cast<uint8_t>(data.size()), static_cast<uint8_t>(address >> 8),
             static_cast<uint8_t>(address & 0xFF), static_cast<uint8_t>(type)};
  b.insert(b.end(), data.begin(), data.end());
  // The checksum is the two's complement of the sum, so all bytes of a good record add up to 0
  // modulo 256. For 04 00 10 00 83 16 03 13 the sum is C3 and the checksum 3D, as in
  // kExampleRecord.
  uint8_t sum = 0;
  for (uint8_t v : b) sum = static_cast<uint8_t>(sum + v);
  b.push_back(static_cast<uint8_t>(-sum));
  std::string line = ":";
  // Two digits and the terminating zero.
  char buf[3];
  for (uint8_t v : b) {
    std::snprintf(buf, sizeof buf, "%02X", v);
    line += buf;
  }
  return line;
}

// Type 1 with no data: the bytes before the checksum add up to 1, which makes it FF.
const std::string kEnd = ":00000001FF";
// The record at byte address 0x0010 holding 83 16 03 13.
const std::string kExampleRecord = ":04001000831603133D";
// The same record as a data message: the command E3, word address 0008 (byte address 0010 halved),
// the byte count 04, the sum of the data bytes (16 + 83 + 13 + 03 = AF), then each word with its
// high byte first, where the record has the low byte first.
const Bytes kExampleMessage = {0xE3, 0x00, 0x08, 0x04, 0xAF, 0x16, 0x83, 0x13, 0x03};

// A HEX file on disk for as long as the object lives. The process id and the counter in its name
// keep parallel test processes, and several files within one test, apart.
class TempHex {
 public:
  explicit TempHex(const std::vector<std::string>& lines) {
    path_ = std::filesystem::temp_directory_path() /
            ("twv_dl_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++) + ".HEX");
    // The stream closes at the end of the constructor, so the file is complete before path() can
    // be handed out. Binary mode writes the CR LF endings exactly as given.
    std::ofstream out(path_, std::ios::binary);
    for (const auto& l : lines) out << l << "\r\n";
  }
  ~TempHex() { std::filesystem::remove(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

// ---------------------------------------------------------------------------
// The simulated bootloader: consumes the host's bytes, produces its answers.

struct SimFaults {
  // The message indexes below count finished messages from 0, data and end messages alike; after
  // two data messages the end message has index 2. The default -1 matches no message.
  int ignore_searches = 0;       // search bytes left unanswered first
  bool answer_search = true;
  int silent_on_message = -1;    // index of a data/end message left unanswered
  int wrong_reply_on = -1;       // ... answered E7 E5 (end: E5)
  int short_reply_on = -1;       // ... answered E7 only
  int lose_byte_of = -1;         // ... of which the bootloader misses one byte
};

// Works byte by byte: while pending_ is empty it is idle and reacts to a search, data or end
// command; otherwise bytes are gathered until the message is complete. Finish() then stores the
// message and picks the answer, spoiled if the faults ask for it.
class SimBootloader {
 public:
  explicit SimBootloader(SimFaults faults = {}) : faults_(faults) {}

  // Bytes in; the answer (possibly empty) out.
  Bytes Feed(uint8_t byte) {
    // The commands are looked for only between messages. Inside one, a data byte may have the
    // value of a command and must be taken as data.
    if (pending_.empty()) {
      if (byte == kSearchCommand) return Search();
      if (byte != kDataCommand && byte != kEndCommand) return {};
    }
    // Drops the second byte of the chosen message, and lost_ limits that to one byte. For
    // kExampleMessage the rest moves up by one, so AF lands where the count belongs; the
    // simulation then waits for 175 + 5 bytes, gets 8, and never answers.
    if (message_index_ == faults_.lose_byte_of && pending_.size() == 1 && !lost_) {
      lost_ = true;  // this one never arrives
      return {};
    }
    pending_.push_back(byte);
    // An end message is the command byte alone, so it is complete at once.
    if (pending_[0] == kEndCommand) return Finish({kEndReply});
    // Five bytes come before the data, and the fourth of them is the data count: a count of 4
    // makes a message of 9 bytes. The size test comes first because pending_[3] must exist before
    // it is read.
    if (pending_.size() >= 5 && pending_.size() == static_cast<size_t>(pending_[3]) + 5)
      return Finish({kDataReply1, kDataReply2});
    return {};
  }

  std::vector<Bytes> messages;  // complete data and end messages received
  int searches = 0;

 private:
  Bytes Search() {
    // Unanswered searches are counted too. With ignore_searches = 2 the first two get nothing and
    // the third is answered.
    ++searches;
    if (!faults_.answer_search || searches <= faults_.ignore_searches) return {};
    return {kSearchReply};
  }

  Bytes Finish(Bytes reply) {
    // Stored before any fault is applied, so a message whose answer is withheld or spoiled still
    // counts as received.
    messages.push_back(pending_);
    pending_.clear();
    int index = message_index_++;
    if (index == faults_.silent_on_message) return {};
    // A message that lost a byte gets no answer even if what is left of it happens to look
    // complete.
    if (index == faults_.lose_byte_of) return {};
    // The length of the proper reply tells the two kinds apart: two bytes answer a data message,
    // one answers an end message.
    if (index == faults_.wrong_reply_on) return reply.size() == 2 ? Bytes{0xE7, 0xE5} : Bytes{0xE5};
    if (index == faults_.short_reply_on) return Bytes{reply[0]};
    return reply;
  }

  SimFaults faults_;
  Bytes pending_;
  int message_index_ = 0;
  bool lost_ = false;
};

// ---------------------------------------------------------------------------
// A line with a virtual clock: answers come at once, waits only move time on.

struct LineEvent {
  int64_t time;
  char line;  // 'D' or 'R'
  bool on;
};

// Holds only references to the simulation, the records and the clock, so these outlive the link
// and carry on when the port is opened again. The unread answers in rx_ belong to one link and go
// with it.
class FakeLink : public SerialLink {
 public:
  FakeLink(SimBootloader& sim, Bytes& wire, std::vector<LineEvent>& lines, int64_t& clock)
      : sim_(sim), wire_(wire), lines_(lines), now_(clock) {}

  // Each byte reaches the simulation at once and its answer is queued before the next byte is
  // sent. Writing takes no virtual time, and the time-out is ignored.
  bool Write(const Bytes& bytes, int) override {
    for (uint8_t b : bytes) {
      wire_.push_back(b);
      for (uint8_t r : sim_.Feed(b)) rx_.push_back(r);
    }
    return true;
  }
  std::optional<uint8_t> ReadByte(int timeout_ms) override {
    // Answers are made only inside Write(), so with an empty queue nothing can arrive during the
    // wait. The whole time-out is added to the clock without any real waiting.
    if (rx_.empty()) {
      now_ += timeout_ms;
      return std::nullopt;
    }
    uint8_t b = rx_.front();
    rx_.pop_front();
    return b;
  }
  bool Purge() override {
    rx_.clear();
    return true;
  }
  // Every call is recorded, also one that leaves the line as it was, so the histories in the tests
  // contain repeated states.
  void SetDtr(bool on) override { lines_.push_back({now_, 'D', on}); }
  void SetRts(bool on) override { lines_.push_back({now_, 'R', on}); }
  int64_t NowMs() override { return now_; }
  void Delay(int ms) override { now_ += ms; }

 private:
  SimBootloader& sim_;
  Bytes& wire_;
  std::vector<LineEvent>& lines_;
  int64_t& now_;
  std::deque<uint8_t> rx_;
};

// Keeps what the downloader shows, for the checks afterwards. on_events lets a test act in the
// middle of a transfer, where a user's click would be handled.
class RecordingView : public DownloadView {
 public:
  void ShowInfo(const std::string& text) override { infos.push_back(text); }
  void ShowProgress(int percent, GaugeColour c) override {
    last_percent = percent;
    colour = c;
  }
  void ProcessEvents() override {
    ++event_rounds;
    // Tested first because calling an empty std::function throws.
    if (on_events) on_events();
  }
  bool Showed(const std::string& text) const {
    return std::find(infos.begin(), infos.end(), text) != infos.end();
  }
  std::vector<std::string> infos;
  int last_percent = -1;
  GaugeColour colour = GaugeColour::kLime;
  int event_rounds = 0;
  std::function<void()> on_events;
};

// One downloader over a fake line to a simulated bootloader.
struct Bench {
  // The opener captures this and touches the members only when a run opens the port, so it may be
  // made before opened_port and opens are initialised. The view must be declared before the
  // downloader, which is constructed with it.
  explicit Bench(SimFaults faults = {}) : sim(faults), downloader(view, Opener()) {}

  LinkOpener Opener() {
    return [this](const std::string& port, std::string&) -> std::unique_ptr<SerialLink> {
      opened_port = port;
      ++opens;
      return std::make_unique<FakeLink>(sim, wire, lines, clock);
    };
  }
  // The HEX file exists only during this call, so its name is kept for tests that look for it in a
  // message. Wire, lines and clock are not reset: a second run on the same bench adds to them.
  DownloadResult Run(const std::vector<std::string>& hex_lines) {
    TempHex hex(hex_lines);
    file_name = hex.path().filename().string();
    return downloader.Program(hex.path());
  }
  // The name of the file the last run sent.
  const std::string& FileName() const { return file_name; }
  std::string file_name;

  SimBootloader sim;
  Bytes wire;
  std::vector<LineEvent> lines;
  // An arbitrary start that ModemLinePulses repeats as t0; change both together.
  int64_t clock = 1000;
  RecordingView view;
  Downloader downloader;
  std::string opened_port;
  int opens = 0;
};

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Messages are compared as text, so a failed check prints readable bytes.
std::string Hex(const Bytes& b) {
  std::string s;
  char buf[4];
  for (uint8_t v : b) {
    std::snprintf(buf, sizeof buf, "%02X ", v);
    s += buf;
  }
  return s;
}

// ---------------------------------------------------------------------------
// HEX file checks

TEST(HexRecords, MessageOfTheExampleRecord) {
  HexCheck check = CheckHexLines({kExampleRecord, kEnd});
  ASSERT_TRUE(check.ok) << check.reason;
  ASSERT_EQ(check.blocks.size(), 1u);
  EXPECT_EQ(Hex(BuildDataMessage(check.blocks[0])), Hex(kExampleMessage));
}

TEST(HexRecords, FilesRefusedOrAccepted) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    bool ok;
    size_t blocks;
    // A refused file: what the user is told of where and why.
    std::string refusal = "";
  };
  // Several rows have more than one thing wrong and so fix the order of the checks. Raising the
  // count from 02 to 04 also spoils the checksum, yet the count is what gets reported. Line
  // numbers start at 1, and a file-wide failure such as a missing end record names no line.
  const std::vector<Case> cases = {
      {"empty file", {}, false, 0, "in P.HEX: empty file"},
      {"no end record", {kExampleRecord}, false, 0, "in P.HEX: no end record"},
      {"bad checksum", {kExampleRecord, ":04001000831603133E", kEnd}, false, 0, "at line 2 of P.HEX: checksum error"},
      {"not hexadecimal", {":04001000831603G33D", kEnd}, false, 0,
       "at line 1 of P.HEX: character that is not a hexadecimal digit"},
      {"empty line", {kExampleRecord, "", kEnd}, false, 0, "at line 2 of P.HEX: empty line"},
      {"no colon", {"04001000831603133D", kEnd}, false, 0, "at line 1 of P.HEX: no ':' at the start of the line"},
      {"count larger than the data", {Record(0x10, 0, {1, 2}).replace(1, 2, "04"), kEnd}, false, 0,
       "at line 1 of P.HEX: byte count does not match the record's length"},
      {"odd byte count", {Record(0x10, 0, {1, 2, 3}), kEnd}, false, 0,
       "at line 1 of P.HEX: record does not hold whole words"},
      {"odd byte address", {kExampleRecord, kExampleRecord, Record(0x11, 0, {1, 2}), kEnd}, false, 0,
       "at line 3 of P.HEX: record does not hold whole words"},
      {"odd digit count", {kExampleRecord + "0", kEnd}, false, 0, "at line 1 of P.HEX: odd number of hexadecimal digits"},
      {"lower-case digits", {":04001000831603133d", kEnd}, true, 1},
      {"lines after the end are not read", {kExampleRecord, kEnd, "garbage"}, true, 1},
      {"extended address records skipped", {Record(0, 4, {0, 0}), kExampleRecord, kEnd}, true, 1},
      {"end record only", {kEnd}, true, 0},
      {"a 40-byte record is split", {Record(0, 0, Bytes(40, 0x11)), kEnd}, true, 2},
  };
  for (const Case& c : cases) {
    HexCheck check = CheckHexLines(c.lines);
    EXPECT_EQ(check.ok, c.ok) << c.name << ": " << check.reason;
    // A refused file yields no blocks, even where good records come before the bad one, so there
    // is never half a program to send.
    EXPECT_EQ(check.blocks.size(), c.blocks) << c.name;
    if (!c.ok) {
      EXPECT_EQ(HexRefusalText(check, "P.HEX"), c.refusal) << c.name;
    }
  }
}

// Forty bytes from byte address 0x0100 become 36 bytes at word 0x80 and 4 bytes at word 0x80 + 18
// = 0x92. The second message holds bytes 36 to 39 with each pair swapped, and their sum 150 is the
// check byte 0x96.
TEST(HexRecords, LongRecordSplitIntoWholeMessages) {
  Bytes data(40);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  HexCheck check = CheckHexLines({Record(0x0100, 0, data), kEnd});
  ASSERT_TRUE(check.ok);
  ASSERT_EQ(check.blocks.size(), 2u);
  EXPECT_EQ(check.blocks[0].word_address, 0x80);
  EXPECT_EQ(check.blocks[0].data.size(), 36u);
  EXPECT_EQ(check.blocks[1].word_address, 0x80 + 18);
  EXPECT_EQ(Hex(BuildDataMessage(check.blocks[1])), Hex({0xE3, 0x00, 0x92, 0x04, 0x96, 37, 36, 39, 38}));
  // The limit is 36 data bytes plus the 5 bytes in front of them.
  for (const DataBlock& b : check.blocks) EXPECT_LE(BuildDataMessage(b).size(), 41u);
}

TEST(HexRecords, WhichBlocksAreSent) {
  struct Case {
    uint16_t word;
    bool eeprom;
    bool sent;
  };
  // The edges of three ranges of word addresses: up to 0x1FFF is sent without the EEPROM option,
  // 0x2000 to 0x20FF is held back even with it, and 0x2100 to 0x21FF is sent only with it.
  const Case cases[] = {{0x0000, false, true},  {0x1FFF, false, true}, {0x2000, true, false},
                        {0x2007, true, false},  {0x20FF, true, false}, {0x2100, false, false},
                        {0x2100, true, true},   {0x21FF, true, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(ShouldSendBlock({c.word, {0, 0}}, c.eeprom), c.sent)
        << std::hex << c.word << " eeprom " << c.eeprom;
  }
}

// ---------------------------------------------------------------------------
// Transfers over the fake line

TEST(BootloaderProtocol, BytesOnTheWireForAWholeTransfer) {
  Bench bench(SimFaults{.ignore_searches = 2});
  bench.downloader.settings.port = "COM2";
  DownloadResult r = bench.Run({kExampleRecord, kEnd});
  EXPECT_EQ(r, DownloadResult::kSuccess);
  EXPECT_EQ(bench.opened_port, "COM2");
  // Two ignored searches and the answered one make three EA bytes; nothing else may come before
  // the data message.
  Bytes expected = Concat({{0xEA, 0xEA, 0xEA}, kExampleMessage, {0xED}});
  EXPECT_EQ(Hex(bench.wire), Hex(expected));
  EXPECT_EQ(bench.view.infos.back(), "Program Written Successfully.");
  EXPECT_TRUE(bench.view.Showed("Press RESET on the Target JEX."));
  EXPECT_TRUE(bench.view.Showed("Writing Program to JEX."));
  EXPECT_TRUE(bench.downloader.WriteOk());
  EXPECT_EQ(bench.view.last_percent, 100);
  EXPECT_FALSE(bench.downloader.Busy());
}

TEST(BootloaderProtocol, SearchWaitsTheSearchTimeoutBetweenTries) {
  Bench bench(SimFaults{.ignore_searches = 3});
  int64_t start = bench.clock;
  bench.Run({kEnd});
  // pulse of 250 ms, then three unanswered tries of at most 101 ms each
  EXPECT_EQ(bench.clock - start, 250 + 3 * 101 + 250);
}

TEST(BootloaderProtocol, ConfigurationAndEepromRecords) {
  // Record addresses count bytes, blocks count words: 0x400E is word 0x2007, which never goes out,
  // and 0x4200 is word 0x2100, which goes out only with the EEPROM option.
  const std::string program = Record(0x0000, 0, {0x8A, 0x01, 0x00, 0x28});
  const std::string config = Record(0x400E, 0, {0x72, 0x3F});
  const std::string eeprom = Record(0x4200, 0, {0x05, 0x00, 0x06, 0x00});
  const Bytes program_msg = {0xE3, 0x00, 0x00, 0x04, 0xB3, 0x01, 0x8A, 0x28, 0x00};
  const Bytes eeprom_msg = {0xE3, 0x21, 0x00, 0x04, 0x0B, 0x00, 0x05, 0x00, 0x06};
  for (bool with_eeprom : {false, true}) {
    // A new bench for each round, because the wire record would otherwise still hold the bytes of
    // the first.
    Bench bench;
    bench.downloader.settings.program_eeprom = with_eeprom;
    EXPECT_EQ(bench.Run({program, config, eeprom, kEnd}), DownloadResult::kSuccess);
    Bytes expected = with_eeprom ? Concat({{0xEA}, program_msg, eeprom_msg, {0xED}})
                                 : Concat({{0xEA}, program_msg, {0xED}});
    EXPECT_EQ(Hex(bench.wire), Hex(expected)) << "eeprom " << with_eeprom;
  }
}

TEST(BootloaderProtocol, FaultsOfTheDeviceFailTheWrite) {
  struct Case {
    const char* name;
    SimFaults faults;
    DownloadResult result;
    size_t messages_received;  // nothing is sent after the failed exchange
  };
  // With this second record a full transfer has three messages: index 0 is the example record, 1
  // is this one and 2 is the end message.
  const std::string second = Record(0x0020, 0, {1, 2, 3, 4});
  const Case cases[] = {
      {"no answer to a data message", {.silent_on_message = 1}, DownloadResult::kNoReply, 2},
      {"no answer to the end message", {.silent_on_message = 2}, DownloadResult::kNoReply, 3},
      {"wrong answer to a data message", {.wrong_reply_on = 0}, DownloadResult::kWrongReply, 1},
      {"wrong answer to the end message", {.wrong_reply_on = 2}, DownloadResult::kWrongReply, 3},
      {"answer cut short", {.short_reply_on = 1}, DownloadResult::kWrongReply, 2},
      {"a byte lost on the way", {.lose_byte_of = 0}, DownloadResult::kNoReply, 0},
  };
  for (const Case& c : cases) {
    Bench bench(c.faults);
    EXPECT_EQ(bench.Run({kExampleRecord, second, kEnd}), c.result) << c.name;
    EXPECT_EQ(bench.view.infos.back(), "Write Failed.") << c.name;
    // The time-out text belongs to silence alone. An answer that breaks off after its first byte
    // is a wrong reply and must not show it.
    EXPECT_EQ(bench.view.Showed("Communication Timeout ERROR."),
              c.result == DownloadResult::kNoReply)
        << c.name;
    EXPECT_FALSE(bench.view.Showed("Program Written Successfully.")) << c.name;
    EXPECT_FALSE(bench.downloader.WriteOk()) << c.name;
    EXPECT_EQ(bench.view.colour, GaugeColour::kRed) << c.name;
    // A message left unanswered is counted, since it did arrive. The one that lost a byte never
    // becomes complete, hence the 0 in its row.
    EXPECT_EQ(bench.sim.messages.size(), c.messages_received) << c.name;
  }
}

TEST(BootloaderProtocol, NoReplyWaitsTheExchangeTimeout) {
  Bench bench(SimFaults{.silent_on_message = 0});
  int64_t start = bench.clock;
  bench.Run({kExampleRecord, kEnd});
  // pulse, one answered search, then 100 ms for each of two bytes plus 1000
  EXPECT_EQ(bench.clock - start, 250 + 1200);
}

TEST(BootloaderProtocol, BrokenHexFileSendsNothing) {
  Bench bench;
  EXPECT_EQ(bench.Run({kExampleRecord, ":0400200001020304XX", kEnd}), DownloadResult::kHexError);
  // The first record is good, yet the port is never opened: the whole file is checked before any
  // byte can reach the device.
  EXPECT_EQ(bench.opens, 0);
  EXPECT_TRUE(bench.wire.empty());
  // The failure names the file and the line that keep the program back.
  EXPECT_EQ(bench.view.infos.back(), "Write Failed. Hex file ERROR at line 2 of " + bench.FileName() +
                                         ": character that is not a hexadecimal digit.");
  EXPECT_EQ(bench.view.colour, GaugeColour::kRed);
  EXPECT_FALSE(bench.downloader.WriteOk());

  EXPECT_EQ(bench.downloader.Program("/nonexistent/twv/NONE.HEX"), DownloadResult::kUnreadableFile);
  EXPECT_EQ(bench.view.infos.back(), "Cannot Read HEX file.");
  EXPECT_EQ(bench.opens, 0);
}

// Five hundred unanswered tries must not end the search by themselves; the cancel is requested
// from the event hook, as a user's click would be.
TEST(BootloaderProtocol, SearchWithoutAnswerEndsOnlyByCancel) {
  Bench bench(SimFaults{.answer_search = false});
  bench.view.on_events = [&] {
    if (bench.sim.searches == 500) bench.downloader.RequestCancel();
  };
  EXPECT_EQ(bench.Run({kExampleRecord, kEnd}), DownloadResult::kSearchCancelled);
  // The cancel takes effect before another search byte goes out, so the count stays at exactly
  // 500.
  EXPECT_EQ(bench.sim.searches, 500);
  EXPECT_EQ(bench.view.infos.back(), "Search for bootloader Cancelled.");
  EXPECT_EQ(bench.view.colour, GaugeColour::kYellow);
  EXPECT_FALSE(bench.downloader.WriteOk());
  EXPECT_TRUE(bench.sim.messages.empty());
}

TEST(BootloaderProtocol, CancelDuringWriteSendsNoEndMessage) {
  Bench bench;
  bench.view.on_events = [&] {
    // Asks for the cancel once the first data message has arrived, with one more data message and
    // the end message still to come. Neither may be sent.
    if (bench.sim.messages.size() == 1) bench.downloader.RequestCancel();
  };
  EXPECT_EQ(bench.Run({kExampleRecord, Record(0x20, 0, {1, 2}), kEnd}),
            DownloadResult::kWriteCancelled);
  EXPECT_EQ(bench.sim.messages.size(), 1u);
  EXPECT_EQ(bench.view.infos.back(), "Write Cancelled.");
  EXPECT_FALSE(bench.view.Showed("Program Written Successfully."));
  EXPECT_EQ(bench.view.colour, GaugeColour::kYellow);
}

TEST(BootloaderProtocol, NoSecondTransferWhileOneRuns) {
  Bench bench;
  // This bench has its own downloader, line and simulation, but the same default port setting, so
  // only a check shared between downloaders can refuse it.
  Bench other;
  DownloadResult nested = DownloadResult::kSuccess;
  DownloadResult other_result = DownloadResult::kSuccess;
  bench.view.on_events = [&] {
    // The starting value kSuccess also means "not tried yet". After the first attempt nested is
    // kBusy, so later event rounds do not try again.
    if (bench.sim.messages.size() != 1 || nested != DownloadResult::kSuccess) return;
    TempHex hex({kExampleRecord, kEnd});
    nested = bench.downloader.Program(hex.path());       // same window: Write again
    other_result = other.downloader.Program(hex.path());  // another downloader, same port
  };
  EXPECT_EQ(bench.Run({kExampleRecord, Record(0x20, 0, {1, 2}), kEnd}), DownloadResult::kSuccess);
  EXPECT_EQ(nested, DownloadResult::kBusy);
  EXPECT_EQ(other_result, DownloadResult::kPortError);
  // The refusal comes before the opener is called, so the running transfer's port is not touched.
  EXPECT_EQ(other.opens, 0);
  EXPECT_EQ(other.view.infos.back(), "ERROR Opening port.");
  // Two data messages and the end message: the refused attempts have not disturbed the running
  // transfer.
  EXPECT_EQ(bench.sim.messages.size(), 3u);
  // the port is free again afterwards
  EXPECT_EQ(other.Run({kExampleRecord, kEnd}), DownloadResult::kSuccess);
}

TEST(BootloaderProtocol, PortThatCannotBeOpened) {
  RecordingView view;
  // An opener reports failure by returning null and filling in the error text, which the view then
  // shows unchanged.
  Downloader d(view, [](const std::string&, std::string& error) -> std::unique_ptr<SerialLink> {
    error = "ERROR Writing port parameters.";
    return nullptr;
  });
  TempHex hex({kExampleRecord, kEnd});
  EXPECT_EQ(d.Program(hex.path()), DownloadResult::kPortError);
  EXPECT_EQ(view.infos.back(), "ERROR Writing port parameters.");
  EXPECT_FALSE(d.WriteOk());
  EXPECT_FALSE(d.Busy());
}

// The lines' states over time, for one line.
std::vector<std::pair<int64_t, bool>> LineHistory(const std::vector<LineEvent>& events, char line) {
  std::vector<std::pair<int64_t, bool>> h;
  for (const LineEvent& e : events)
    if (e.line == line) h.emplace_back(e.time, e.on);
  return h;
}

TEST(BootloaderProtocol, ModemLinePulses) {
  using H = std::vector<std::pair<int64_t, bool>>;
  Bench bench;
  bench.downloader.settings.dtr_mode = kLineStrobeHigh;
  bench.downloader.settings.rts_mode = kLineHigh;
  ASSERT_EQ(bench.Run({kExampleRecord, kEnd}), DownloadResult::kSuccess);
  const int64_t t0 = 1000;
  const int64_t t1 = t0 + 250;  // search and write take no virtual time here
  // DTR: on for 250 ms before the search and after the write, off at the end
  EXPECT_EQ(LineHistory(bench.lines, 'D'),
            (H{{t0, true}, {t1, false}, {t1, true}, {t1 + 250, false}, {t1 + 250, false}}));
  // A steady mode is written at the same five points, although the state never changes.
  EXPECT_EQ(LineHistory(bench.lines, 'R'),
            (H{{t0, true}, {t1, true}, {t1, true}, {t1 + 250, true}, {t1 + 250, true}}));
}

TEST(BootloaderProtocol, LineModesTable) {
  struct Case {
    int mode;
    std::optional<bool> start, rest;
  };
  // Modes 1 and 2 hold one state throughout, 3 and 4 pulse and then rest in the opposite state. No
  // value means the line is not touched, tried here with the numbers just outside the range.
  const Case cases[] = {{1, true, true},   {2, false, false},        {3, true, false},
                        {4, false, true},  {0, std::nullopt, std::nullopt},
                        {5, std::nullopt, std::nullopt}};
  for (const Case& c : cases) {
    EXPECT_EQ(PulseStartState(c.mode), c.start) << "mode " << c.mode;
    EXPECT_EQ(RestState(c.mode), c.rest) << "mode " << c.mode;
  }
  // A mode outside 1 to 4 leaves its line alone; a failed write still ends
  // with the lines at rest.
  Bench bench(SimFaults{.wrong_reply_on = 0});
  bench.downloader.settings.dtr_mode = 7;
  bench.downloader.settings.rts_mode = kLineStrobeLow;
  bench.Run({kExampleRecord, kEnd});
  EXPECT_TRUE(LineHistory(bench.lines, 'D').empty());
  auto rts = LineHistory(bench.lines, 'R');
  ASSERT_FALSE(rts.empty());
  // The strobe starts off and must end on, even though the transfer broke off at a wrong answer.
  EXPECT_FALSE(rts.front().second);
  EXPECT_TRUE(rts.back().second);
}

TEST(BootloaderProtocol, MenuLineModeDrivesTheOpenPort) {
  using H = std::vector<std::pair<int64_t, bool>>;
  Bench bench;
  bench.downloader.settings.dtr_mode = 9;  // leave DTR out of the transfer's own pulses
  bench.downloader.settings.rts_mode = 9;
  bench.downloader.DriveLineNow(ModemLine::kDtr, kLineHigh);  // no port open: nothing
  EXPECT_TRUE(bench.lines.empty());
  int64_t at = -1;
  bench.view.on_events = [&] {
    // Once at holds a time the hook stays quiet. The clock starts at 1000, so a real time can
    // never be taken for the -1 that means "not yet driven".
    if (at < 0 && bench.sim.searches == 1) {
      at = bench.clock;
      bench.downloader.DriveLineNow(ModemLine::kDtr, kLineStrobeLow);
    }
  };
  bench.Run({kEnd});
  // The menu's strobe first puts the line in its rest state, on, so that the pulse has an edge:
  // 250 ms on, 250 ms off, then on again. Without the mode 9 settings the transfer's own pulses
  // would be mixed into this history.
  EXPECT_EQ(LineHistory(bench.lines, 'D'), (H{{at, true}, {at + 250, false}, {at + 500, true}}));
}

// ---------------------------------------------------------------------------
// The same over a pseudo-terminal pair, through the Qt serial port.

class PtyBootloader {
 public:
  // The thread serves the master end while the downloader opens the slave end by name, like any
  // serial device. If the pair cannot be made, the name stays empty and no thread starts, which
  // the tests check first.
  explicit PtyBootloader(SimFaults faults) : sim_(faults) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    slave_name_ = ::ptsname(master_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~PtyBootloader() {
    // The thread must have ended before the descriptor it polls is closed.
    Stop();
    if (master_ >= 0) ::close(master_);
  }
  void Stop() {
    stop_ = true;
    // Joining makes the simulation's records readable without a lock. A second call does nothing,
    // so a test may stop the thread itself before the destructor does.
    if (thread_.joinable()) thread_.join();
  }
  const std::string& slave_name() const { return slave_name_; }
  // Read only after Stop().
  const SimBootloader& sim() const { return sim_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      // The 20 ms limit lets the loop notice stop_ even when no bytes arrive.
      if (::poll(&p, 1, 20) <= 0) continue;
      // A hang-up without input, as when nobody has the other end open, also wakes poll; there is
      // nothing to read then.
      if (!(p.revents & POLLIN)) continue;
      uint8_t buf[64];
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) continue;
      for (ssize_t i = 0; i < n; ++i) {
        Bytes reply = sim_.Feed(buf[i]);
        if (!reply.empty() && ::write(master_, reply.data(), reply.size()) < 0) return;
      }
    }
  }

  SimBootloader sim_;
  int master_ = -1;
  std::string slave_name_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

TEST(BootloaderOverPty, TransferThroughASerialPort) {
  PtyBootloader target(SimFaults{.ignore_searches = 1});
  ASSERT_FALSE(target.slave_name().empty());
  RecordingView view;
  Downloader d(view, &QtSerialLink::Open);
  d.settings.port = target.slave_name();
  TempHex hex({kExampleRecord, Record(0x400E, 0, {0x72, 0x3F}), kEnd});
  EXPECT_EQ(d.Program(hex.path()), DownloadResult::kSuccess) << view.infos.back();
  EXPECT_EQ(view.infos.back(), "Program Written Successfully.");
  target.Stop();
  // The configuration record at word 0x2007 is left out here too, so only one data message and the
  // end message arrive.
  ASSERT_EQ(target.sim().messages.size(), 2u);
  EXPECT_EQ(Hex(target.sim().messages[0]), Hex(kExampleMessage));
  EXPECT_EQ(Hex(target.sim().messages[1]), Hex({0xED}));
  // At least two, not exactly two: real time passes here, so a slow answer can cost an extra
  // search.
  EXPECT_GE(target.sim().searches, 2);
}

TEST(BootloaderOverPty, WrongAnswerThroughASerialPort) {
  PtyBootloader target(SimFaults{.wrong_reply_on = 0});
  ASSERT_FALSE(target.slave_name().empty());
  RecordingView view;
  Downloader d(view, &QtSerialLink::Open);
  d.settings.port = target.slave_name();
  TempHex hex({kExampleRecord, kEnd});
  EXPECT_EQ(d.Program(hex.path()), DownloadResult::kWrongReply);
  EXPECT_EQ(view.infos.back(), "Write Failed.");
  target.Stop();
  EXPECT_EQ(target.sim().messages.size(), 1u);
}

TEST(BootloaderOverPty, MissingPortIsReported) {
  RecordingView view;
  Downloader d(view, &QtSerialLink::Open);
  d.settings.port = "/dev/twv-no-such-port";
  TempHex hex({kExampleRecord, kEnd});
  EXPECT_EQ(d.Program(hex.path()), DownloadResult::kPortError);
  // The device and the system's reason follow the message.
  EXPECT_EQ(view.infos.back(), "ERROR Opening port. /dev/twv-no-such-port: No such file or directory");
}

TEST(SerialPortNames, MenuNamesToDevices) {
  // COM numbers start at 1 and ttyS numbers at 0, so COM3 is ttyS2. COM10 is not converted but
  // gets the /dev/ prefix like any other bare name, and a full path stays as it is.
  const std::pair<const char*, const char*> cases[] = {
      {"COM1", "/dev/ttyS0"}, {"COM3", "/dev/ttyS2"}, {"ttyUSB0", "/dev/ttyUSB0"},
      {"/dev/ttyACM1", "/dev/ttyACM1"}, {"COM10", "/dev/COM10"}};
  for (auto [in, out] : cases) EXPECT_EQ(SystemPortName(in), out) << in;
}

}  // namespace
}  // namespace twv::download
