#include "shell/backend_record.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>

#include "shell/process_group.h"

namespace niral::shell {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

json identity_json(const ProcessIdentity& identity) {
  return {{"pid", identity.pid}, {"start", identity.start_time}};
}

std::optional<ProcessIdentity> identity_from(const json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto pid = value.find("pid");
  const auto start = value.find("start");
  if (pid == value.end() || start == value.end() || !pid->is_number_integer() ||
      !start->is_number_unsigned() || pid->get<long long>() <= 1) {
    return std::nullopt;
  }
  return ProcessIdentity{static_cast<pid_t>(pid->get<long long>()), start->get<uint64_t>()};
}

}  // namespace

std::string backend_record_text(const BackendRecord& record) {
  return json{{"shell", identity_json(record.shell)},
              {"group", identity_json(record.group_leader)},
              {"marker", record.marker}}
      .dump();
}

std::optional<BackendRecord> parse_backend_record(std::string_view text) {
  const json value = json::parse(text, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  const auto shell = identity_from(value.value("shell", json()));
  const auto group = identity_from(value.value("group", json()));
  const auto marker = value.find("marker");
  if (!shell || !group || marker == value.end() || !marker->is_string() ||
      marker->get<std::string>().find('=') == std::string::npos) {
    return std::nullopt;
  }
  return BackendRecord{*shell, *group, marker->get<std::string>()};
}

std::optional<ProcessIdentity> identify_process(pid_t pid) {
  const auto start = process_start_time(pid);
  if (!start) return std::nullopt;
  return ProcessIdentity{pid, *start};
}

bool write_backend_record(const fs::path& path, const BackendRecord& record) {
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  const fs::path partial = path.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << backend_record_text(record);
    if (!out.flush()) return false;
  }
  fs::rename(partial, path, error);
  return !error;
}

bool end_orphaned_backend(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  in.close();
  std::error_code ignored;
  const auto record = parse_backend_record(text);
  if (!record) {
    fs::remove(path, ignored);
    return false;
  }
  if (identify_process(record->shell.pid) == record->shell) return false;

  ProcessSet set{.group = record->group_leader.pid, .marker = record->marker};
  // The group id is ours while its leader is the recorded process or gone:
  // a group id cannot be handed out again while any member lives. A leader
  // with another start time means the id now names someone else's group.
  if (const auto leader = identify_process(set.group); leader && *leader != record->group_leader) {
    set.group = 0;
  }
  const SetEnding ending = end_process_set(set, kBackendStopGrace, kBackendKillLimit);
  fs::remove(path, ignored);
  return ending != SetEnding::kAlreadyGone;
}

}  // namespace niral::shell
