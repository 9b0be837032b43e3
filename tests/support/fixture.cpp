#include "support/fixture.h"

#include <fstream>
#include <iterator>


namespace dxfcut::test {

std::string Dxf(std::initializer_list<std::pair<int, std::string>> pairs) {
  std::string text;
  for (const auto& [code, value] : pairs) {
    text += std::to_string(code);
    text += '\n';
    text += value;
    text += '\n';
  }
  return text;
}

std::string CapturedRunLog::text() {
  out_.flush();
  return out_.str();
}

std::string CrLf(const std::string& lf) {
  std::string text;
  text.reserve(lf.size());
  for (char c : lf) {
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

std::string Lf(const std::string& crlf) {
  std::string text;
  text.reserve(crlf.size());
  for (std::size_t i = 0; i < crlf.size(); ++i) {
    if (crlf[i] == '\r' && i + 1 < crlf.size() && crlf[i + 1] == '\n') continue;
    text += crlf[i];
  }
  return text;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace dxfcut::test
