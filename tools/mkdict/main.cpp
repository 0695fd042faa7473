// mkdict WORDLIST DICTIONARY: builds the door's dictionary from a plain word list (one word a
// line, any case): the words upper-cased, sorted in byte order without duplicates, each in a
// 16-byte record (a length byte and 15 characters), written whole through a temporary file.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace {

constexpr std::size_t RecordSize = 16;
constexpr std::size_t WordCapacity = 15;
constexpr int MaxReported = 10;

// A line as it may be shown on a terminal: control and non-ASCII bytes as \xNN.
std::string Printable(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string shown;
  for (unsigned char c : text) {
    if (c >= 32 && c < 127) {
      shown += static_cast<char>(c);
    } else {
      shown += "\\x";
      shown += hex[c >> 4];
      shown += hex[c & 15];
    }
  }
  return shown;
}

// Why the word cannot be stored, or an empty text when it can (upper-casing it meanwhile).
std::string Problem(std::string& word) {
  for (char& c : word) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') return "holds a character other than a letter A to Z";
  }
  if (word.size() > WordCapacity) return "is longer than 15 letters";
  return "";
}

std::string ErrorText(int error) {
  switch (error) {
    case platform::ErrFileNotFound: return "file not found";
    case platform::ErrPathNotFound: return "path not found";
    case platform::ErrAccessDenied: return "access denied";
    case platform::ErrDiskRead: return "read error";
    case platform::ErrDiskWrite: return "write error or disk full";
    default: return "error " + std::to_string(error);
  }
}

constexpr const char* UsageText =
    "Usage: mkdict WORDLIST DICTIONARY\n"
    "Builds a dictionary of sorted 16-byte records from a list of one word a line.\n";

}  // namespace

int main(int argc, char** argv) {
  const std::string option = argc == 2 ? argv[1] : "";
  if (option == "-h" || option == "--help") {
    std::cout << UsageText;
    return 0;
  }
  if (option == "-V" || option == "--version") {
    std::cout << "Lexicade v3.0f\n";
    return 0;
  }
  if (argc != 3) {
    std::cerr << UsageText;
    return 2;
  }
  const std::string listPath = argv[1];
  const std::string dictionaryPath = argv[2];
  std::string contents;
  if (int error = platform::ReadWholeFile(listPath, contents); error != 0) {
    std::cerr << "mkdict: cannot read the word list " << listPath << ": " << ErrorText(error) << "\n";
    return 1;
  }

  std::vector<std::string> words;
  int bad = 0;
  std::size_t lineNumber = 0;
  for (std::size_t at = 0; at < contents.size();) {
    std::size_t end = contents.find('\n', at);
    if (end == std::string::npos) end = contents.size();
    std::string line = contents.substr(at, end - at);
    at = end + 1;
    ++lineNumber;
    std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) continue;  // blank lines carry no word
    std::string word = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
    std::string problem = Problem(word);
    if (problem.empty()) {
      words.push_back(word);
      continue;
    }
    if (++bad <= MaxReported)
      std::cerr << "mkdict: " << listPath << " line " << lineNumber << ": \""
                << Printable(line.substr(first)) << "\" " << problem << "\n";
  }
  if (bad > 0) {
    if (bad > MaxReported) std::cerr << "mkdict: ... and " << bad - MaxReported << " more\n";
    std::cerr << "mkdict: " << bad << " line(s) cannot be stored; " << dictionaryPath
              << " was not written\n";
    return 1;
  }

  // A dictionary of no words would make the door refuse every play.
  if (words.empty()) {
    std::cerr << "mkdict: " << listPath << " holds no words; " << dictionaryPath
              << " was not written\n";
    return 1;
  }
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  std::vector<uint8_t> records(words.size() * RecordSize, 0);
  for (std::size_t i = 0; i < words.size(); ++i) {
    uint8_t* record = records.data() + i * RecordSize;
    record[0] = static_cast<uint8_t>(words[i].size());
    std::memcpy(record + 1, words[i].data(), words[i].size());
  }
  if (int error = platform::SaveFileAtomic(dictionaryPath, records.data(), records.size());
      error != 0) {
    std::cerr << "mkdict: cannot write the dictionary " << dictionaryPath << ": "
              << ErrorText(error) << "\n";
    return 1;
  }
  std::cout << "mkdict: " << words.size() << " words written to " << dictionaryPath << "\n";
  return 0;
}
