// The notifications sent for real (WinHTTP on Windows and under Wine, a socket natively) to the
// receiver of tools/notify_receiver, which ctest starts on 127.0.0.1 before these tests.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backup/notification_sender.h"
#include "platform/codepage.h"
#include "support/json_reader.h"
#include "support/temp_dir.h"

namespace {

using backup::FactsOfRun;
using backup::HistoryLog;
using backup::NotificationBody;
using backup::NotificationSender;
using backup::RunRecord;
using backup::SystemHttpPoster;
using testing_support::JsonReader;
using testing_support::JsonValue;
using testing_support::ReadBytes;
using testing_support::TempDir;
using Clock = std::chrono::steady_clock;

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The receiver's folder; a Windows program reaches the build folder through Wine's drive Z:.
std::string ReceiverFile(const char* name) {
  std::string path = std::string(DW_NOTIFY_WORK_DIR) + "/" + name;
#ifdef _WIN32
  path.insert(0, "Z:");
  for (char& c : path) {
    if (c == '/') {
      c = '\\';
    }
  }
#endif
  return path;
}

int ReceiverPort() { return std::atoi(ReadWhole(ReceiverFile("port")).c_str()); }

// A path no other test uses, so that the receiver's log tells this test's requests apart.
std::string UniquePath(const std::string& mode, const std::string& name) {
  const auto now = std::chrono::system_clock::now().time_since_epoch().count();
  return "/" + mode + "/" + name + "-" + std::to_string(now);
}

// The receiver's records of requests to that path, in arrival order.
std::vector<std::map<std::string, JsonValue>> RequestsTo(const std::string& path) {
  std::vector<std::map<std::string, JsonValue>> found;
  std::istringstream lines(ReadWhole(ReceiverFile("requests.jsonl")));
  std::string line;
  while (std::getline(lines, line)) {
    const auto record = JsonReader::ReadObject(line);
    if (record && record->at("path").text == path) {
      found.push_back(*record);
    }
  }
  return found;
}

RunRecord Record() {
  RunRecord r;
  r.start = {2026, 12, 10, 2, 0, 0, 0};
  r.databaseName = "QEL";
  r.backupFileName = "QEL_20261210_020000.bak";
  r.archiveBytes = 4096u;
  r.copiesMade = r.copiesListed = 1;
  r.message = "Bakup of database \"QEL\" is created.";
  return r;
}

struct Sent {
  std::string historyLine;
  std::int64_t ms;
};

// Sends one notification as the program does and waits for its history line.
Sent SendTo(const std::string& url, const RunRecord& record = Record(), const std::string& computer = "SRV") {
  TempDir dir;
  HistoryLog log(dir.Path());
  const auto check = settings::CheckNotifyUrl(url);
  if (!check.url) {
    ADD_FAILURE() << "refused: " << url;
    return Sent{"", 0};
  }
  const auto start = Clock::now();
  {
    NotificationSender sender(std::make_unique<SystemHttpPoster>(), log);
    RunRecord line = record;
    line.notifyTo = settings::MaskedUrl(*check.url);
    sender.Send(line, *check.url, NotificationBody(FactsOfRun(record, computer)));
    EXPECT_TRUE(sender.WaitIdle(40000));
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  return Sent{ReadBytes(log.Path()), ms};
}

std::string Base() { return "http://127.0.0.1:" + std::to_string(ReceiverPort()); }

TEST(NotifyReceiver, AnOkIsSentOnceAsUtf8JsonAndTheLineSaysSent200) {
  ASSERT_GT(ReceiverPort(), 0) << "the receiver fixture did not start";
  const std::string path = UniquePath("ok", "run");
  RunRecord r = Record();
  r.databaseName = "B\xFCro";
  r.message = "Bakup of database \"B\xFCro\" is created.";
  const Sent sent = SendTo(Base() + path + "?token=abc", r);
  EXPECT_NE(sent.historyLine.find("\tnotify_to=http://127.0.0.1:" + std::to_string(ReceiverPort()) +
                                  "/***?***\tnotify=sent 200\tok\r\n"),
            std::string::npos)
      << sent.historyLine;
  const auto requests = RequestsTo(path + "?token=abc");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].at("content_type").text, "application/json; charset=utf-8");
  EXPECT_EQ(requests[0].at("body_is_utf8").text, "true");
  const auto body = JsonReader::ReadObject(requests[0].at("body").text);
  ASSERT_TRUE(body) << requests[0].at("body").text;
  EXPECT_EQ(body->at("outcome").text, "ok");
  EXPECT_EQ(body->at("computer").text, "SRV");
  if (platform::AnsiToUtf16("\xFC") == u"\u00FC") {
    EXPECT_EQ(body->at("database").text, "B\xC3\xBCro");
  }
}

TEST(NotifyReceiver, AFourHundredIsNotRetried) {
  const std::string path = UniquePath("status/404", "x");
  const Sent sent = SendTo(Base() + path);
  EXPECT_NE(sent.historyLine.find("\tnotify=failed 404\tok"), std::string::npos) << sent.historyLine;
  EXPECT_EQ(RequestsTo(path).size(), 1u);
  EXPECT_LT(sent.ms, 4000);
}

TEST(NotifyReceiver, FiveHundredThenTwoHundredIsOneRetryFiveSecondsLater) {
  const std::string path = UniquePath("flaky", "k");
  const Sent sent = SendTo(Base() + path);
  EXPECT_NE(sent.historyLine.find("\tnotify=sent 200 after 2 attempts, 5 s\tok"), std::string::npos)
      << sent.historyLine;
  const auto requests = RequestsTo(path);
  ASSERT_EQ(requests.size(), 2u);
  const double gap = std::stod(requests[1].at("time").text) - std::stod(requests[0].at("time").text);
  EXPECT_GT(gap, 4.8);
  EXPECT_LT(gap, 7.0);
}

TEST(NotifyReceiver, UserInfoBecomesBasicCredentialsAndNeverReachesTheHistory) {
  const std::string path = UniquePath("ok", "auth");
  const Sent sent =
      SendTo("http://user:pa%20ss@127.0.0.1:" + std::to_string(ReceiverPort()) + path);
  const auto requests = RequestsTo(path);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].at("authorization").text, "Basic dXNlcjpwYSBzcw==");
  EXPECT_EQ(sent.historyLine.find("pa"), std::string::npos);
  EXPECT_NE(sent.historyLine.find("notify_to=http://***@127.0.0.1:"), std::string::npos) << sent.historyLine;
}

TEST(NotifyReceiver, AReceiverThatIsDownIsTriedTwiceAndFails) {
  // Port 9 (discard) has nothing listening on these machines: the connection is refused at once.
  const Sent sent = SendTo("http://127.0.0.1:9/down");
  EXPECT_NE(sent.historyLine.find("\tnotify=failed "), std::string::npos) << sent.historyLine;
  EXPECT_NE(sent.historyLine.find(" after 2 attempts, 5 s\tok"), std::string::npos) << sent.historyLine;
  EXPECT_GT(sent.ms, 4800);
  EXPECT_LT(sent.ms, 12000);
}

TEST(NotifyReceiver, AHangingReceiverEndsTheNotificationAfterTwentySeconds) {
  const std::string path = UniquePath("hang", "h");
  const Sent sent = SendTo(Base() + path);
  EXPECT_NE(sent.historyLine.find("\tnotify=failed timed out after 1 attempt, 20 s\tok"), std::string::npos)
      << sent.historyLine;
  EXPECT_EQ(RequestsTo(path).size(), 1u) << "the request arrived; only the answer never came";
  EXPECT_GT(sent.ms, 19500);
  EXPECT_LT(sent.ms, 23000);
}

TEST(NotifyReceiver, AnHttpsReceiverWhoseCertificateIsNotTrustedGetsNothing) {
  std::string tlsPort = ReadWhole(ReceiverFile("tls_port"));
  while (!tlsPort.empty() && (tlsPort.back() == '\n' || tlsPort.back() == '\r')) {
    tlsPort.pop_back();
  }
  if (tlsPort.empty()) {
    GTEST_SKIP() << "the receiver has no https port (no openssl to make its certificate)";
  }
  // Self-signed: Windows' own checking must refuse it, and nothing may be posted past it.
  const std::string path = UniquePath("ok", "tls");
  const Sent sent = SendTo("https://127.0.0.1:" + tlsPort + path);
#ifdef _WIN32
  EXPECT_NE(sent.historyLine.find("\tnotify=failed certificate or TLS error"), std::string::npos) << sent.historyLine;
#else
  EXPECT_NE(sent.historyLine.find("\tnotify=failed https is not supported by this build"), std::string::npos)
      << sent.historyLine;
#endif
  EXPECT_TRUE(RequestsTo(path).empty()) << "a request went past the refused certificate";
}

}  // namespace
