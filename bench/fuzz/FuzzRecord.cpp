// `record check` and `record certificate` over any file: the seal and
// signature check of the text as given (the first byte chooses whether the
// program's own seal is also signed), and the same JSON sealed by the
// program, which must then check intact and make a certificate in which no
// text of the record escapes its HTML quoting.
#include <cstdint>
#include <string>

#include "record/Certificate.h"
#include "record/RecordSeal.h"

namespace {

using namespace quarnel;
using json = nlohmann::json;

// A key pair made for this target only.
const char* const kKey =
    "-----BEGIN PRIVATE KEY-----\n"
    "MC4CAQAwBQYDK2VwBCIEIJVSg+qTxEos+uMyF7gMmd3Ya6tvqgksZXH40AQkrn9k\n"
    "-----END PRIVATE KEY-----\n";

const TSigningKey& Key() {
  static const TSigningKey key = [] {
    TSigningKey k;
    std::string error;
    if (!LoadSigningKey(kKey, &k, &error)) __builtin_trap();
    return k;
  }();
  return key;
}

void CheckResult(const TSealCheck& c, bool withKey) {
  if (c.Seal != TSealResult::Intact && c.Reason.empty()) __builtin_trap();
  if (c.Seal == TSealResult::Unsealed && c.Signature != TSignatureResult::NotChecked) {
    __builtin_trap();
  }
  if (c.Seal == TSealResult::Intact && !withKey && c.Signature == TSignatureResult::Bad) {
    __builtin_trap();  // without a key only the record's own key is asked
  }
}

// Every string of the record with markup in front, on a copy.
void Mark(json& v) {
  if (v.is_structured()) {
    for (auto& item : v) Mark(item);
  } else if (v.is_string()) {
    v = "<zz>&\"" + v.get<std::string>();
  }
}

void Certificate(const std::string& text, const TSealCheck& check, bool keyGiven) {
  std::string html, error;
  json record = json::parse(text);
  if (!CertificateHtml(record, check, keyGiven, &html, &error) || html.empty()) __builtin_trap();
  json marked = record;
  Mark(marked);
  if (!CertificateHtml(marked, check, keyGiven, &html, &error)) __builtin_trap();
  if (html.find("<zz") != std::string::npos) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool sign = (data[0] & 1) != 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const TSealCheck given = CheckRecordSeal(text, nullptr);
  const TSealCheck givenKey = CheckRecordSeal(text, &Key().PublicKey);
  CheckResult(given, false);
  CheckResult(givenKey, true);
  if (given.Seal != givenKey.Seal) __builtin_trap();
  if (given.Seal == TSealResult::Intact) Certificate(text, given, false);

  // Sealed by the program: a record it writes must check intact. (A
  // record nested too deep is refused before any seal is looked at.)
  nlohmann::ordered_json record = nlohmann::ordered_json::parse(text, nullptr, false);
  if (record.is_discarded() || !record.is_object() ||
      given.Reason == "nested deeper than any record") {
    return 0;
  }
  std::string error;
  if (!SealRecord(record, sign ? &Key() : nullptr, &error)) __builtin_trap();
  const std::string sealed =
      record.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  const TSealCheck check = CheckRecordSeal(sealed, sign ? &Key().PublicKey : nullptr);
  json content = json::parse(sealed);
  content.erase("seal");
  // Numbers of 2^53 or more that are no integers cannot be sealed exactly;
  // the program writes none, and the check says so.
  if (!NumbersExact(content)) {
    if (check.Seal != TSealResult::Altered) __builtin_trap();
    return 0;
  }
  const TSignatureResult expected = sign ? TSignatureResult::Good : TSignatureResult::Missing;
  if (check.Seal != TSealResult::Intact || check.Signature != expected) __builtin_trap();
  Certificate(sealed, check, sign);
  return 0;
}
