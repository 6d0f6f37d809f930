// quarnel-cli record check and record certificate, on records of simulated
// runs; the certificate rendered by a real browser.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/StartUp.h"
#include "cli/CliApp.h"
#include "host/Host.h"
#include "record/RecordCrypto.h"
#include "record/RecordSeal.h"
#include "support/CliFixture.h"
#include "support/TestSupport.h"

namespace quarnel::test {
namespace {

using json = nlohmann::json;

// Two Ed25519 key pairs and a key of another kind, made for these tests only.
const char* const kKeyA =
    "-----BEGIN PRIVATE KEY-----\n"
    "MC4CAQAwBQYDK2VwBCIEIJVSg+qTxEos+uMyF7gMmd3Ya6tvqgksZXH40AQkrn9k\n"
    "-----END PRIVATE KEY-----\n";
const char* const kPublicA =
    "-----BEGIN PUBLIC KEY-----\n"
    "MCowBQYDK2VwAyEA6+dNHs6PZpP34H6yCvSR29ZXyHOONoLCz+Ln8n2iGPk=\n"
    "-----END PUBLIC KEY-----\n";
const char* const kPublicB =
    "-----BEGIN PUBLIC KEY-----\n"
    "MCowBQYDK2VwAyEAilMvK+BZ84BLRKaHhMZ6DQ4E6m+V+beP13QYGTTxU7E=\n"
    "-----END PUBLIC KEY-----\n";
const char* const kKeyP256 =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQggSX8UXS5BaXoUj+a\n"
    "NW34rINXmPbhF6k/zhAL0WgdgMWhRANCAARySzzHsPZ9f1bd1KoizfKLvADCNSZU\n"
    "zIWB3weFV9Yl7xXIVUfMwIQUMdxociQkbqXXO5NBM9ekhUPaoZgVuG++\n"
    "-----END PRIVATE KEY-----\n";

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class RecordCli : public CliTest {
 protected:
  // A private key as a person keeps one: the owner's alone.
  std::string Key(const std::string& name, const std::string& text) {
    const std::string path = File(name, text);
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return path;
  }

  // A run on a simulated drive of 64 MiB at 40 MB/s, its record in `name`.
  int Erase(const std::string& name, std::vector<std::string> extra) {
    const std::string machine =
        File("machine.json",
             R"({"drives": [{"number": 0, "length": 67108864, "product": "TESTDISK",
            "serial": "SN-CERT-0042", "write_mb_per_s": 40}]})");
    std::vector<std::string> args{"--simulate=" + machine, "format", "1", "--yes", "--record",
                                  (dir_ / name).string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  }

};

TEST_F(RecordCli, CheckSaysIntactOrAlteredForEachFile) {
  ASSERT_EQ(Erase("a.json", {}), 0) << err_;
  const std::string a = (dir_ / "a.json").string();
  std::string text = ReadText(a);
  text[text.find("SN-CERT-0042")] = 'X';
  const std::string altered = File("altered.json", text);
  EXPECT_EQ(Run({"record", "check", a}), 0) << err_;
  EXPECT_EQ(out_, a + ": intact\n");
  EXPECT_EQ(Run({"record", "check", a, altered, (dir_ / "none.json").string()}), 1);
  EXPECT_NE(out_.find(altered + ": altered (the content does not match its seal)"),
            std::string::npos)
      << out_;
  EXPECT_NE(out_.find("none.json: cannot be read"), std::string::npos) << out_;
  EXPECT_EQ(Run({"record", "check"}), 2);
  EXPECT_EQ(Run({"record", "verify", a}), 2);
  EXPECT_EQ(Run({"record", "check", a, "--quick"}), 2);
}

TEST_F(RecordCli, SignatureVerifiesWithItsKeyOnly) {
  if (!SignaturesAvailable()) GTEST_SKIP() << "this build has no Ed25519 signatures";
  const std::string keyA = Key("a.pem", kKeyA);
  const std::string pubA = File("a.pub", kPublicA), pubB = File("b.pub", kPublicB);
  ASSERT_EQ(Erase("signed.json", {"--sign", keyA}), 0) << err_;
  ASSERT_EQ(Erase("unsigned.json", {}), 0) << err_;
  const std::string signedRecord = (dir_ / "signed.json").string();
  EXPECT_EQ(Run({"record", "check", signedRecord, "--key", pubA}), 0) << out_ << err_;
  EXPECT_EQ(out_, signedRecord + ": intact, signed with this key\n");
  EXPECT_EQ(Run({"record", "check", signedRecord, "--key", pubB}), 1);
  EXPECT_NE(out_.find("intact, but the signature was not made with this key"), std::string::npos);
  EXPECT_EQ(Run({"record", "check", (dir_ / "unsigned.json").string(), "--key", pubA}), 1);
  EXPECT_NE(out_.find("intact, but not signed"), std::string::npos) << out_;
  // A key that cannot sign stops the erase before anything, and leaves no file.
  EXPECT_EQ(Erase("p256.json", {"--sign", Key("p.pem", kKeyP256)}), 2);
  EXPECT_NE(err_.find("not an Ed25519 key"), std::string::npos) << err_;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "p256.json"));
  EXPECT_EQ(Run({"record", "check", signedRecord, "--key", keyA}), 2);  // a private key
  EXPECT_EQ(Run({"--simulate", "format", "1", "--yes", "--sign", keyA}), 2);

  // Another program, from the documentation alone, agrees on the hash and
  // the signature.
  std::string out, err;
  if (RunCommand("command -v python3 && command -v openssl", &out, &err) != 0) {
    GTEST_SKIP() << "Skipped the independent check: python3 or openssl missing";
  }
  const std::string folder = "cd " + dir_.Path().string() + " && ";
  ASSERT_EQ(
      RunCommand(folder + "python3 " + QUARNEL_TEST_DATA "/../record/seal_check.py " + signedRecord,
                 &out, &err),
      0)
      << err;
  EXPECT_EQ(out, "True\n");
  EXPECT_EQ(RunCommand(folder + "openssl pkeyutl -verify -pubin -inkey " + pubA +
                           " -rawin -in form.bin -sigfile sig.bin",
                       &out, &err),
            0)
      << out << err;
}

// A signed record whose serial and mode were changed and whose hash was made
// again keeps a signature that no longer verifies: altered, and no page.
TEST_F(RecordCli, ForgedSignedRecordIsAlteredAndGetsNoCertificate) {
  if (!SignaturesAvailable()) GTEST_SKIP() << "this build has no Ed25519 signatures";
  ASSERT_EQ(Erase("signed.json", {"--quick", "--sign", Key("a.pem", kKeyA)}), 0) << err_;
  const std::string genuine = (dir_ / "signed.json").string();
  json r = json::parse(ReadText(genuine));
  json seal = r["seal"];
  r.erase("seal");
  r["drive"]["serial"] = "SN-FORGED";
  r["mode"]["kind"] = "full";
  TSha256 digest;
  ASSERT_TRUE(ComputeSha256(CanonicalJson(r), &digest));
  seal["sha256"] = HexText(digest.data(), digest.size());
  r["seal"] = seal;
  const std::string forged = File("forged.json", r.dump(2));
  EXPECT_EQ(Run({"record", "check", forged}), 1);
  EXPECT_EQ(out_, forged + ": altered (the signature does not match the content)\n");
  EXPECT_EQ(Run({"record", "certificate", forged}), 1);
  EXPECT_NE(err_.find("no certificate is made"), std::string::npos) << err_;
  EXPECT_EQ(out_, "");
  // The genuine one's page says which key its signature was checked against.
  ASSERT_EQ(Run({"record", "certificate", genuine}), 0) << err_;
  EXPECT_NE(out_.find("只用记录自带的公钥核对"), std::string::npos);
  ASSERT_EQ(Run({"record", "certificate", genuine, "--key", File("a.pub", kPublicA)}), 0) << err_;
  EXPECT_NE(out_.find("已用读者提供的公钥核对"), std::string::npos);
  EXPECT_EQ(Run({"record", "certificate", genuine, "--key", File("b.pub", kPublicB)}), 1);
  EXPECT_NE(err_.find("not made with this key"), std::string::npos) << err_;
}

// A key others may read is everyone's: refused before anything happens.
TEST_F(RecordCli, SigningKeyOthersMayReadIsRefused) {
  if (!SignaturesAvailable()) GTEST_SKIP() << "this build has no Ed25519 signatures";
  const std::string key = File("open.pem", kKeyA);
  std::filesystem::permissions(key, std::filesystem::perms::others_read,
                               std::filesystem::perm_options::add);
  EXPECT_EQ(Erase("open.json", {"--sign", key}), 2);
  EXPECT_NE(err_.find("chmod 600 " + key), std::string::npos) << err_;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "open.json"));
}

// --force replaces a record, not a file that shares its name's data.
TEST_F(RecordCli, ForceRefusesAFileWithOtherHardLinks) {
  const std::string precious = File("precious.txt", "keep me");
  std::filesystem::create_hard_link(precious, dir_ / "linked.json");
  EXPECT_EQ(Erase("linked.json", {"--force"}), 2);
  EXPECT_NE(err_.find("hard links"), std::string::npos) << err_;
  EXPECT_EQ(ReadText(precious), "keep me");
}

// A quick wipe's record with every list as long as a record may make it: the
// page must still be one page.
std::string CrowdedRecord(const std::string& text) {
  auto r = nlohmann::ordered_json::parse(text);
  auto blocks = nlohmann::ordered_json::array();
  for (int i = 0; i < 12; ++i) {
    blocks.push_back({{"offset", i * 65536},
                      {"length", 65536},
                      {"error", "write"},
                      {"code", 1117},
                      {"text", "Input/output error"}});
  }
  r["failed_blocks"] = blocks;
  r["verification"]["bad_blocks"] = blocks;
  r["hidden_area"] = {{"determined", true},   {"reason", ""},      {"current_max", 131072},
                      {"native_max", 140000}, {"dco_max", 150000}, {"hidden_sectors", 18928},
                      {"erased", false}};
  r["firmware_erase"] = {
      {"method", "crypto"}, {"command", "ata-sanitize"}, {"all_namespaces", true}, {"sent", true},
      {"status", 0},        {"status_text", "ok"}};
  r["sample_check"] = {{"sectors", 1024},     {"blank_before", 0},     {"changed", 1000},
                       {"unchanged", 24},     {"wrong_pattern", 0},    {"unreadable", 0},
                       {"expected", "zeros"}, {"result", "not-erased"}};
  auto table = nlohmann::ordered_json::array();
  for (int id : {5, 9, 173, 177, 187, 196, 197, 198, 231, 232, 233}) {
    table.push_back({{"id", id}, {"value", 100}, {"worst", 100}, {"raw", 123456789}});
  }
  r["smart"] = {{"before", table}, {"after", table}};
  auto samples = nlohmann::ordered_json::array();
  for (int i = 0; i <= 101; ++i) samples.push_back({{"seconds", i * 1.5}, {"bytes", i * 110000}});
  r["speed_samples"] = samples;
  std::string error;
  EXPECT_TRUE(SealRecord(r, nullptr, &error)) << error;
  return r.dump(2);
}

// The certificate in headless Chromium: one A4 page holding the serial and
// the seal. The pictures stay in the build folder for a person to look at.
TEST_F(RecordCli, CertificateRendersOnOneA4Page) {
  ASSERT_EQ(Erase("quick.json", {"--quick", "--verify"}), 0) << err_;
  const std::string record = File("crowded.json", CrowdedRecord(ReadText(dir_ / "quick.json")));
  const std::string html = (dir_ / "cert.html").string();
  ASSERT_EQ(Run({"record", "certificate", record, "--out", html}), 0) << err_;
  const std::string page = ReadText(html);
  const std::string seal = nlohmann::json::parse(ReadText(record))["seal"]["sha256"];
  EXPECT_NE(page.find("SN-CERT-0042"), std::string::npos);
  EXPECT_NE(page.find(seal), std::string::npos);
  EXPECT_NE(page.find("驱动器的其余部分未被写入"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(Run({"record", "certificate", record, "--out", html}), 1);  // exists
  std::string text = ReadText(record);
  text[text.find("\"quick\"") + 1] = 'Q';
  EXPECT_EQ(Run({"record", "certificate", File("altered.json", text)}), 1);
  EXPECT_NE(err_.find("no certificate is made"), std::string::npos);

  std::string out, err;
  if (RunCommand("command -v chromium && command -v pdfinfo && command -v pdftotext", &out, &err) !=
      0) {
    GTEST_SKIP() << "Skipped the rendering: chromium or poppler-utils missing "
                    "(scripts/ensure-deps.sh --tests installs them)";
  }
  const std::filesystem::path shots =
      std::filesystem::path(QUARNEL_CLI_PATH).parent_path() / "certificate";
  std::filesystem::create_directories(shots);
  const std::string pdf = (shots / "certificate.pdf").string();
  const std::string png = (shots / "certificate.png").string();
  const std::string browser =
      "chromium --headless --no-sandbox --disable-gpu --no-first-run --user-data-dir=" +
      (dir_ / "profile").string() + " ";
  ASSERT_EQ(RunCommand(browser + "--no-pdf-header-footer --print-to-pdf=" + pdf + " file://" + html,
                       &out, &err),
            0)
      << err;
  ASSERT_EQ(RunCommand(browser + "--window-size=794,1123 --hide-scrollbars --screenshot=" + png +
                           " file://" + html,
                       &out, &err),
            0)
      << err;
  EXPECT_GT(std::filesystem::file_size(png), 10000u);
  ASSERT_EQ(RunCommand("pdfinfo " + pdf, &out, &err), 0) << err;
  EXPECT_NE(out.find("Pages:           1\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" pts (A4)"), std::string::npos) << out;
  ASSERT_EQ(RunCommand("pdftotext " + pdf + " - | tr -d ' \\n'", &out, &err), 0) << err;
  EXPECT_NE(out.find("SN-CERT-0042"), std::string::npos) << out;
  EXPECT_NE(out.find(seal), std::string::npos) << out;
}

}  // namespace
}  // namespace quarnel::test
