// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/records_location.h"

#include <cstdlib>

namespace palor::records {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool isServerUri(std::string_view setting) {
  return startsWith(setting, "postgresql://") || startsWith(setting, "postgres://");
}

}  // namespace

std::string defaultRecordsFile() {
  std::string folder;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') {
    folder = data;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    folder = std::string(home) + "/.local/share";
  } else {
    return {};
  }
  return folder + "/palor-programmer/records.sqlite";
}

RecordsLocation recordsLocation(std::optional<std::string_view> setting) {
  if (!setting || setting->empty()) return {RecordsLocation::Kind::File, defaultRecordsFile()};
  if (*setting == "off") return {RecordsLocation::Kind::Off, {}};
  if (isServerUri(*setting)) return {RecordsLocation::Kind::Server, std::string(*setting)};
  return {RecordsLocation::Kind::File, std::string(*setting)};
}

RecordsLocation recordsLocationFromEnvironment(std::optional<std::string_view> override) {
  if (override) return recordsLocation(override);
  const char* setting = std::getenv("PALOR_RECORDS");
  return recordsLocation(setting ? std::optional<std::string_view>(setting) : std::nullopt);
}

std::string describe(const RecordsLocation& location) {
  switch (location.kind) {
    case RecordsLocation::Kind::Off: return "off";
    case RecordsLocation::Kind::File: return location.target;
    case RecordsLocation::Kind::Server: break;
  }
  // postgresql://user:password@host/db?key=value&password=…: the password goes from the
  // user part and from the parameters.
  const std::string& uri = location.target;
  const std::size_t authority = uri.find("://") + 3;
  std::size_t authorityEnd = uri.find_first_of("/?", authority);
  if (authorityEnd == std::string::npos) authorityEnd = uri.size();
  std::string result = uri.substr(0, authority);
  const std::string hosts = uri.substr(authority, authorityEnd - authority);
  if (const std::size_t at = hosts.rfind('@'); at != std::string::npos) {
    const std::string user = hosts.substr(0, at);
    result += user.substr(0, user.find(':')) + hosts.substr(at);
  } else {
    result += hosts;
  }
  const std::size_t query = uri.find('?', authorityEnd);
  result += uri.substr(authorityEnd,
                       query == std::string::npos ? std::string::npos : query - authorityEnd);
  if (query == std::string::npos) return result;
  std::string kept;
  std::size_t start = query + 1;
  while (start <= uri.size()) {
    std::size_t end = uri.find('&', start);
    if (end == std::string::npos) end = uri.size();
    const std::string parameter = uri.substr(start, end - start);
    if (!parameter.empty() && !startsWith(parameter, "password=")) {
      kept += kept.empty() ? "?" : "&";
      kept += parameter;
    }
    start = end + 1;
  }
  return result + kept;
}

}  // namespace palor::records
