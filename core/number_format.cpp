/*
 * Builds English texts from 64-bit integers: sizes and durations by picking a unit from the range
 * of the value, ordinals and number words by splitting the decimal digits. CardinalWords cuts the
 * number into groups of three digits, and AppendHundreds words each group that is not zero.
 * OrdinalWords takes that result and rewrites its last word.
 */
#include "core/number_format.h"

namespace tess {
namespace {

const char* const kOnes[] = {"Zero",    "One",     "Two",       "Three",    "Four",
                             "Five",    "Six",     "Seven",     "Eight",    "Nine",
                             "Ten",     "Eleven",  "Twelve",    "Thirteen", "Fourteen",
                             "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
const char* const kTens[] = {"",      "",      "Twenty",  "Thirty", "Forty",
                             "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};
const char* const kScales[] = {"",          " Thousand",    " Million",    " Billion",
                               " Trillion", " Quadrillion", " Quintillion"};

// Words for 1 .. 999.
void AppendHundreds(String& out, int n) {
  // A group of 0 would append nothing. 342 gives "Three Hundred", a space, then "Forty-Two"; 300
  // stops without a trailing space.
  if (n >= 100) {
    out.Append(kOnes[n / 100]).Append(" Hundred");
    n %= 100;
    if (n) out.Append(' ');
  }
  if (n >= 20) {
    out.Append(kTens[n / 10]);
    if (n % 10) out.Append('-').Append(kOnes[n % 10]);
  } else if (n > 0) {
    out.Append(kOnes[n]);
  }
}

}  // namespace

String FormatSize(int64_t n) {
  constexpr int64_t kKB = 1024, kMB = kKB * 1024, kGB = kMB * 1024, kTB = kGB * 1024;
  // The whole 64-bit count is printed: a negative count must not lose its high half.
  if (n < kKB) return String::Format("%lld bytes", static_cast<long long>(n));
  if (n < kMB) return String::Format("%.2f KB", static_cast<double>(n) / kKB);
  if (n < kGB) return String::Format("%.2f MB", static_cast<double>(n) / kMB);
  if (n < kTB) return String::Format("%.2f GB", static_cast<double>(n) / kGB);
  return String::Format("%.2f TB", static_cast<double>(n) / kTB);
}

String FormatDuration(int64_t t) {
  auto plural = [](int64_t v) { return v == 1 ? "" : "s"; };
  // Negative values also end here and print as milliseconds.
  if (t < 1000) return String::Format("%lld millisecond%s", static_cast<long long>(t), plural(t));
  if (t < 100000) return String::Format("%.1f seconds", static_cast<double>(t) / 1000);
  // Each step from here drops the remainder of the smaller unit: 90061000 ms is 90061 s, 1501 min
  // and 25 h, shown as "1 day, 1 hours".
  int64_t s = t / 1000;
  if (s <= 3599)
    return String::Format("%lld minute%s, %lld seconds", static_cast<long long>(s / 60),
                          plural(s / 60), static_cast<long long>(s % 60));
  int64_t m = s / 60;
  if (m <= 1439)
    return String::Format("%lld hour%s, %lld minutes", static_cast<long long>(m / 60),
                          plural(m / 60), static_cast<long long>(m % 60));
  int64_t h = m / 60;
  return String::Format("%lld day%s, %lld hours", static_cast<long long>(h / 24), plural(h / 24),
                        static_cast<long long>(h % 24));
}

String OrdinalSuffix(int64_t n) {
  // The suffix follows the magnitude, so -21 reads -21st.
  uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  const char* suffix = "th";
  // 4 to 20 all take th. Above that the last two digits decide: 111 ends in 11 and keeps th, 121
  // takes st.
  if (magnitude < 4 || magnitude > 20) {
    uint64_t last = magnitude % 10, last_two = magnitude % 100;
    if (last == 1 && last_two != 11) suffix = "st";
    if (last == 2 && last_two != 12) suffix = "nd";
    if (last == 3 && last_two != 13) suffix = "rd";
  }
  return String::Format("%lld%s", static_cast<long long>(n), suffix);
}

String CardinalWords(int64_t n) {
  if (n == 0) return String(kOnes[0]);
  String out;
  // Negating in unsigned arithmetic also works for the smallest int64_t, whose magnitude no
  // int64_t can hold.
  uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  if (n < 0) out.Append("Minus ");
  // The largest magnitude, 2^63, has 19 digits and fills seven groups.
  int groups[7] = {};
  int count = 0;
  // Lowest group first: 2024 gives 24, then 2, so the words are built from the top index down.
  for (; magnitude > 0; magnitude /= 1000) groups[count++] = static_cast<int>(magnitude % 1000);
  bool first = true;
  for (int g = count - 1; g >= 0; --g) {
    // A zero group loses its scale word too: 1000005 reads "One Million Five".
    if (groups[g] == 0) continue;
    if (!first) out.Append(' ');
    AppendHundreds(out, groups[g]);
    out.Append(kScales[g]);
    first = false;
  }
  return out;
}

String OrdinalWords(int64_t n) {
  String words = CardinalWords(n);
  // Only the last word changes: "Twenty-One" -> "Twenty-First".
  struct Irregular {
    const char* cardinal;
    const char* ordinal;
  };
  static constexpr Irregular kIrregular[] = {
      {"One", "First"},    {"Two", "Second"}, {"Three", "Third"},   {"Five", "Fifth"},
      {"Eight", "Eighth"}, {"Nine", "Ninth"}, {"Twelve", "Twelfth"}};
  // Stays 0 when there is only one word.
  int32_t start = 0;
  for (int32_t i = words.length() - 1; i >= 0; --i) {
    if (words[i] == ' ' || words[i] == '-') {
      start = i + 1;
      break;
    }
  }
  // Taken before the cut, which removes it from words.
  String last = words.Mid(start);
  words.Truncate(start);
  for (const Irregular& w : kIrregular) {
    if (last.Equals(w.cardinal)) return words.Append(w.ordinal);
  }
  // "Twenty" becomes "Twent" plus "ieth".
  if (last.EndsWith('y')) {
    last.Truncate(last.length() - 1);
    return words.Append(last).Append("ieth");
  }
  return words.Append(last).Append("th");
}

}  // namespace tess
